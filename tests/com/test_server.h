// Class IDs of the in-process server fixtures built next to the tests.
#pragma once

#include "com/guid.h"

// Made by the fixture server: an IPersist object whose GetClassID gives this ID.
// {5E1F0A10-7C2B-4D3E-9F40-112233445501}
inline constexpr CLSID kTestServerClsid{
    0x5E1F0A10, 0x7C2B, 0x4D3E, {0x9F, 0x40, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01}};
// Offered by the fixture server, but every creation throws inside the constructor.
// {5E1F0A10-7C2B-4D3E-9F40-112233445502}
inline constexpr CLSID kTestServerThrowingClsid{
    0x5E1F0A10, 0x7C2B, 0x4D3E, {0x9F, 0x40, 0x11, 0x22, 0x33, 0x44, 0x55, 0x02}};
// Registered by the build (vornic_register_inproc_server) for the fixture server's library;
// the server makes the same object for it.
// {5E1F0A10-7C2B-4D3E-9F40-112233445503}
inline constexpr CLSID kTestServerBuildClsid{
    0x5E1F0A10, 0x7C2B, 0x4D3E, {0x9F, 0x40, 0x11, 0x22, 0x33, 0x44, 0x55, 0x03}};
// Known to no library.
// {5E1F0A10-7C2B-4D3E-9F40-112233445504}
inline constexpr CLSID kTestUnknownClsid{
    0x5E1F0A10, 0x7C2B, 0x4D3E, {0x9F, 0x40, 0x11, 0x22, 0x33, 0x44, 0x55, 0x04}};

// The message the throwing class's constructor throws.
inline constexpr const char* kTestServerThrowMessage = "the fixture refuses to be created";

// The self-registering fixture's class, served through its entry, and the class its static
// constructor registers in-process while the library loads.
// {5E1F0A10-7C2B-4D3E-9F40-112233445505}
inline constexpr CLSID kSelfRegisteringClsid{
    0x5E1F0A10, 0x7C2B, 0x4D3E, {0x9F, 0x40, 0x11, 0x22, 0x33, 0x44, 0x55, 0x05}};
// {5E1F0A10-7C2B-4D3E-9F40-112233445506}
inline constexpr CLSID kRegisteredOnLoadClsid{
    0x5E1F0A10, 0x7C2B, 0x4D3E, {0x9F, 0x40, 0x11, 0x22, 0x33, 0x44, 0x55, 0x06}};
