// Where a peer comes from and how bytes reach it: a pty or a loopback TCP port. One peer
// at a time.
#pragma once

#include <cstddef>
#include <string_view>

struct TTransfer {
  // Bytes moved; 0 when the descriptor would block.
  std::size_t bytes = 0;
  // The peer has left or its line failed; the session is over.
  bool gone = false;
};

class IEndpoint {
 public:
  virtual ~IEndpoint() = default;

  // A descriptor that turns readable when a peer may have arrived, or -1 when there is
  // none to poll and arrivals are looked for after ArrivalTimeoutMs() instead.
  virtual int ArrivalFd() const = 0;
  // How long to wait before looking for a peer again; -1 to wait on ArrivalFd() alone.
  virtual int ArrivalTimeoutMs() const = 0;
  // Looks for a peer; true when there is one now. Arrivals while a peer is there are
  // refused.
  virtual bool Accept() = 0;
  virtual bool HasPeer() const = 0;

  // The peer's descriptor to poll, while HasPeer().
  virtual int PeerFd() const = 0;
  virtual TTransfer Read(char* buffer, std::size_t size) = 0;
  virtual TTransfer Write(std::string_view bytes) = 0;
  // Ends the session after the peer left, and gets ready for the next one.
  virtual void DropPeer() = 0;
};
