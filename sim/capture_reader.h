// Reads a session recording (pcapng, as the connector writes it): the chunks the host
// received and sent on its line (link type USER0) and the link's events (USER1, one line of
// text each), in the file's order, with their times in nanoseconds. Other interfaces'
// packets and other blocks are skipped, so a file that another tool rewrote still reads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct TCaptureRecord {
  enum class TKind { Received, Sent, Event };
  TKind kind = TKind::Received;
  std::uint64_t timeNs = 0;
  std::string data;  // the bytes, or the event's text
};

class TCaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The records of the recording at `path`; throws TCaptureError saying what is wrong and
// where, or TSysError when the file cannot be read.
std::vector<TCaptureRecord> ReadCapture(const std::string& path);

// The same from the file's bytes; `name` is for the messages.
std::vector<TCaptureRecord> ParseCapture(const std::string& bytes, const std::string& name);
