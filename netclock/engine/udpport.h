#pragma once
// UDPPort: one datagram socket that is open only while an operation needs
// it, its end points, sending, the loop that reads arriving datagrams, and
// the engine's datagram settings.

#include <cstdint>
#include <string>
#include <vector>

#include "netclock/engine/socketcore.h"
#include "platform/sockets/sockets.h"

namespace netclockengine {

// Socket notifications reach the hidden window as this message.
inline constexpr UINT kSocketMessage = WM_USER + 102;

class UDPPort : public SocketCore {
 public:
  UDPPort();
  ~UDPPort() override;

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int32_t ConfigHandler(const ConfigRequest& request, std::string& answer) override;
  std::string GetLocalHost() override;
  int32_t SetLocalHost(const std::string& host) override;
  bool DoEvents(uint32_t w) override;
  bool DataIn(const uint8_t* data, size_t length, const std::string& address,
              uint16_t port) override;
  void ReadyToSend() override;

  bool Active() const { return m_socket != INVALID_SOCKET; }
  int32_t SetActive(bool active);
  int32_t Send(const uint8_t* data, size_t length);
  int32_t SetRemoteHost(const std::string& host);
  int32_t RemotePort() const { return m_remotePort; }
  int32_t SetRemotePort(int32_t port);
  bool UseConnection() const { return m_useConnection; }
  int32_t SetUseConnection(bool use);

 private:
  int32_t Open();
  int32_t Close();
  void CloseNow();  // also clears the last error
  void ReleaseSocket();
  int32_t ApplySocketOptions();
  int32_t SetUpQOS();
  void ReadDatagrams();
  HostAddress BoundAddress() const;
  HostAddress RemoteEndPoint() const;

  SOCKET m_socket = INVALID_SOCKET;
  chronalt::sockets::TrafficFlow m_trafficFlow;
  HostAddress m_remoteAddress;
  int32_t m_remotePort = 0;
  int32_t m_localPort = 0;
  bool m_useConnection = false;
  bool m_shareLocalPort = false;
  std::vector<uint8_t> m_buffer;
  int32_t m_timeToLive = 0;
  int32_t m_qosFlags = 0;
  bool m_captureIPPacketInfo = false;
  std::string m_destinationAddress;
  bool m_pumpDataInDoEvents = false;
  bool m_reading = false;        // the receive loop runs
  bool m_closeDeferred = false;  // close once the loop has finished its datagram
};

}  // namespace netclockengine
