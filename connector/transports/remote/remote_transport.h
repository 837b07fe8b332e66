// A serial port on another machine, reached over TCP with Telnet and the COM port option:
// the far port is set up as the settings say and its settings' confirmations are checked,
// DTR, RTS, break and purge become requests, modem-state notifications become line
// status, and the data are escaped both ways. It is lost when the server closes or resets
// the connection or breaks the protocol, and comes back like a TCP client, with a growing
// delay between attempts, each one connecting and going through the whole handshake again.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/transport.h"
#include "posix/fd.h"
#include "transports/remote/com_port_session.h"
#include "transports/tcp/tcp_transport.h"

namespace connector {

class TRemoteSerialTransport final : public ITransport {
 public:
  // Connects to the server `url` names and sets its port up, each step within the connect
  // time-out. Throws TConnectorError and leaves nothing open.
  TRemoteSerialTransport(const TSettings& settings, const std::string& url, ILineIo& io,
                         ITransportEvents& events);

  std::string Subject() const override { return subject_; }
  int LocalPort() const override { return -1; }

  bool IsUp() const override { return stage_ == TStage::Up; }
  int Fd() const override { return socket_.Get(); }
  bool HasBufferedInput() const override {
    return !early_.empty() || !earlyLines_.empty() || fault_.has_value();
  }
  TReadResult Read(char* into, std::size_t size, short revents) override;
  TConnectorError HangUp(short revents) override;
  void Drop() override;
  TLinkWait LinkWait() override;
  bool Reestablish() override;

  ssize_t Write(const char* data, std::size_t size) override;
  LONG ModemStatus() override;
  void SetDtr(bool on) override;
  void SetRts(bool on) override;
  void SendBreak(LONG durationMs) override;
  void Purge() override;

 private:
  using Clock = std::chrono::steady_clock;
  // No connection; the options being agreed; the far port's settings being confirmed; up.
  enum class TStage { Down, Agreeing, Confirming, Up };

  void Begin(TFd socket);
  bool Step();
  // Feeds what came from the server to the session and answers it; the data it carried,
  // valid until the next call.
  std::string_view Take(std::string_view raw);
  void ReportLines(const std::vector<int>& lines);
  void Owe(const std::string& bytes);
  bool PushOwedLocked();
  void SendRequest(const std::string& bytes, const char* what);
  void Fail();

  ILineIo& io_;
  ITransportEvents& events_;
  std::string subject_;
  TLineSettings line_;  // DTR and RTS as last set, for the next handshake
  int timeoutMs_;
  std::optional<TRedial> redial_;

  // Used by the I/O thread, and by the owner thread only while the link is up.
  TStage stage_ = TStage::Down;
  TFd socket_;
  std::unique_ptr<TComPortSession> session_;
  Clock::time_point deadline_{};  // of the handshake
  std::string early_;             // data that came during the handshake
  std::vector<LONG> earlyLines_;  // line changes told before the link was up, or after those
  std::size_t EarlyHeld() const;  // what both hold, in bytes
  // A protocol fault found after data that came before it in the same read: the loss that
  // the next Read reports, once those data went.
  std::optional<TConnectorError> fault_;
  TReceived received_;

  // What the server is owed and the socket did not take yet, a request or the second half
  // of an escaped IAC, so that nothing else goes in between. Both threads send.
  std::mutex sendMutex_;
  std::string owed_;

  std::atomic<int> lines_{-1};  // TIOCM_* states last notified; -1 before the first
};

}  // namespace connector
