#pragma once
// UDPPort: one datagram socket that is open only while an operation needs
// it, its end points, sending, the loop that reads arriving datagrams, and
// the engine's datagram settings.

#include <cstdint>
#include <string>
#include <vector>

#include "socketcore.h"

namespace netclockengine {

// Socket notifications reach the hidden window as this message.
inline constexpr uint32_t kSocketMessage = WM_USER + 102;

class UDPPort : public SocketCore {
 public:
  UDPPort();
  ~UDPPort() override;

  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  int32_t ConfigHandler(const ConfigRequest& request, std::string& answer) override;
  std::string GetLocalHost() override;
  int32_t SetLocalHost(const std::string& host) override;
  bool DoEvents(uint32_t w) override;
  bool DataIn(const uint8_t* data, size_t length, const std::string& address,
              uint16_t port) override;
  void ReadyToSend() override;

  bool Active() const { return m_socket >= 0; }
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
  // One datagram into the buffer; its size, or -1 with errno. destination:
  // where it was sent, when packet information was asked for.
  ssize_t ReadOne(HostAddress& source, std::string& destination);
  HostAddress BoundAddress() const;
  HostAddress RemoteEndPoint() const;

  int m_socket = -1;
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
