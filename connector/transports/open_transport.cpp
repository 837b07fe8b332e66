// The one place that knows the kinds of link.
#include "link/transport.h"

#include "VORNIC2Lib_TLB/VornicIds.h"
#include "com/text.h"
#include "settings/device_name.h"
#include "settings/remote_url.h"
#include "transports/remote/remote_transport.h"
#include "transports/serial/serial_transport.h"
#include "transports/tcp/tcp.h"
#include "transports/tcp/tcp_transport.h"

namespace connector {

std::unique_ptr<ITransport> OpenTransport(const TSettings& settings, ILineIo& io,
                                          ITransportEvents& events) {
  CheckIOType(settings.ioType);
  switch (settings.ioType) {
    case ioTcpClient:
      return std::make_unique<TTcpClientTransport>(settings, io);
    case ioTcpServer:
      return std::make_unique<TTcpServerTransport>(settings, io);
    default:
      break;
  }
  std::string target = ResolveDeviceName(settings.device);
  if (IsRemoteUrl(target)) {
    return std::make_unique<TRemoteSerialTransport>(settings, target, io, events);
  }
  return std::make_unique<TSerialTransport>(settings, target, io, events);
}

std::string SubjectOf(const TSettings& settings) {
  switch (settings.ioType) {
    case ioTcpClient:
      return EndpointText(WideToNarrow(settings.host), WideToNarrow(settings.service));
    case ioTcpServer:
      return EndpointText(settings.host.empty() ? "127.0.0.1" : WideToNarrow(settings.host),
                          WideToNarrow(settings.service));
    default:
      break;
  }
  std::string name = WideToNarrow(settings.device);
  try {
    return DeviceSubject(name, ResolveDeviceName(settings.device));
  } catch (const TConnectorError&) {
    return name;
  }
}

std::string DeviceSubject(const std::string& name, const std::string& target) {
  return name == target ? name : name + " (" + target + ")";
}

}  // namespace connector
