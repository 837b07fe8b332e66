// A serial port as a link. It is lost when the line reports a hang-up or an I/O error (the
// adapter unplugged, a pty's other end closed), and comes back when the same name does
// (the COMn mapping, a /dev/serial/by-id link or a path, resolved again on each attempt)
// and leads to the same device (see device_identity.h).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "link/transport.h"
#include "transports/serial/device_identity.h"
#include "transports/serial/device_watch.h"
#include "transports/serial/modem_watch.h"
#include "transports/serial/serial_port.h"

namespace connector {

class TSerialTransport final : public ITransport {
 public:
  // Opens the port at `path`, which the settings' Device led to. Throws TConnectorError.
  TSerialTransport(const TSettings& settings, const std::string& path, ILineIo& io,
                   ITransportEvents& events, TIdentityRoots roots = {});

  std::string Subject() const override { return subject_; }
  int LocalPort() const override { return -1; }

  bool IsUp() const override { return port_.has_value(); }
  int Fd() const override { return port_ ? port_->Fd() : -1; }
  TReadResult Read(char* into, std::size_t size, short revents) override;
  TConnectorError HangUp(short revents) override;
  void Drop() override;
  TLinkWait LinkWait() override;
  bool CanComeBack() const override { return connector::CanComeBack(identity_); }
  bool Reestablish() override;

  ssize_t Write(const char* data, std::size_t size) override;
  LONG ModemStatus() override;
  void SetDtr(bool on) override;
  void SetRts(bool on) override;
  void SendBreak(LONG durationMs) override;
  void Purge() override;

 private:
  void OpenPort(const std::string& path, TDeviceIdentity identity);
  TConnectorError Loss(int err) const;
  void RequireModemLines() const;
  std::vector<std::string> PathsToWatch() const;

  ILineIo& io_;
  ITransportEvents& events_;
  std::u16string device_;  // as the settings give it
  std::string name_;
  TLineSettings line_;  // DTR and RTS as last set, for the next open
  std::string path_;    // what the name led to when the port was last open
  TIdentityRoots roots_;
  TDeviceIdentity identity_;  // what it was then
  std::string subject_;
  std::optional<TSerialPort> port_;
  std::unique_ptr<TModemWatch> modemWatch_;  // after port_: stops before the port closes
  TDeviceWatch deviceWatch_;
  bool retried_ = false;  // an attempt failed since the loss
};

}  // namespace connector
