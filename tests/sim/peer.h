// The far end of the simulator for the tests: its pty slave or a TCP connection.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

class TPeer {
 public:
  // Opens a pty slave (or a link to one) without touching its line settings.
  static TPeer OpenPty(const std::string& path);
  static TPeer ConnectTcp(int port);

  TPeer(TPeer&& other) noexcept;
  TPeer& operator=(TPeer&&) = delete;
  ~TPeer();

  int Fd() const { return fd_; }
  // Writes every byte, waiting while the simulator does not read.
  void Send(std::string_view bytes);
  // Reads until the received text (kept across calls) contains `needle`, or the
  // deadline passes; returns everything received so far and forgets it.
  std::string ReadUntil(std::string_view needle, std::chrono::milliseconds timeout);
  // Reads everything that arrives within `period`.
  std::string ReadFor(std::chrono::milliseconds period);
  // Reads exactly `count` bytes unless the deadline passes first.
  std::string ReadBytes(std::size_t count, std::chrono::milliseconds timeout);
  // True once the far end has closed or failed (end of file, EIO, reset).
  bool Ended() const { return ended_; }
  void Close();

 private:
  explicit TPeer(int fd) : fd_(fd) {}
  // One read of what is there, waiting at most `wait`; false when nothing came.
  bool Pump(std::chrono::milliseconds wait);

  int fd_ = -1;
  std::string received_;
  bool ended_ = false;
};
