// The simulator on 127.0.0.1: the first connection is the peer, further ones are closed
// at once while it stays.
#pragma once

#include "endpoint.h"
#include "posix/fd.h"

class TTcpEndpoint : public IEndpoint {
 public:
  // Listens on the loopback address; port 0 lets the system pick one.
  explicit TTcpEndpoint(int port);

  int Port() const { return port_; }

  int ArrivalFd() const override { return listener_.Get(); }
  int ArrivalTimeoutMs() const override { return -1; }
  bool Accept() override;
  bool HasPeer() const override { return peer_.Valid(); }
  int PeerFd() const override { return peer_.Get(); }
  TTransfer Read(char* buffer, std::size_t size) override;
  TTransfer Write(std::string_view bytes) override;
  void DropPeer() override { peer_.Reset(); }

 private:
  TFd listener_;
  TFd peer_;
  int port_ = 0;
};
