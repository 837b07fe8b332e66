// The simulator on a pty. Whoever holds the slave open is the peer. The master reports
// POLLHUP for as long as nobody does, so while waiting it is not polled; an inotify watch
// on the slave wakes the loop when someone opens it, and a slow tick looks in case a wake
// was missed (or inotify is not there).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "endpoint.h"
#include "posix/fd.h"
#include "symlink.h"

class TPtyEndpoint : public IEndpoint {
 public:
  static constexpr int kWaitTickMs = 1000;
  static constexpr int kWaitTickWithoutWatchMs = 100;
  using TAnnounce = std::function<void(const std::string& slavePath)>;

  // Opens a pty with a raw line and, if linkPath is not empty, links it to the slave.
  // `announce` hears of the slave of a pty that replaces this one (see DropPeer).
  TPtyEndpoint(const std::string& linkPath, TAnnounce announce);

  const std::string& SlavePath() const { return slavePath_; }

  int ArrivalFd() const override { return hasPeer_ ? -1 : watch_.Get(); }
  int ArrivalTimeoutMs() const override;
  bool Accept() override;
  bool HasPeer() const override { return hasPeer_; }
  int PeerFd() const override { return master_.Get(); }
  TTransfer Read(char* buffer, std::size_t size) override;
  TTransfer Write(std::string_view bytes) override;
  // Drops what the peer left unread and makes the line raw and not exclusive again. When
  // the slave cannot be opened for that (a peer without TIOCNXCL left it exclusive, and
  // only a privileged user may open it then), a new pty takes its place.
  void DropPeer() override;

 private:
  void OpenPty();
  // 0 when the line is ready for the next peer, else the errno of what failed.
  int ResetLine() const;
  // Empties the watch; true if someone opened the slave since the last call.
  bool SlaveWasOpened() const;

  TAnnounce announce_;
  TFd master_;
  TFd watch_;
  std::string slavePath_;
  std::unique_ptr<TSymlink> link_;
  bool hasPeer_ = false;
};
