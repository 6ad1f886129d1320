// A Modbus slave built on libmodbus, the independent peer of the conformance tests and of the
// link benchmark. Serves coils, discrete inputs, holding and input registers 0..199.
//
//   qvr_modbus_test_server tcp            listens on 127.0.0.1 at a free port, prints "PORT <n>"
//   qvr_modbus_test_server rtu DEVICE     serves node 1 on a serial device, prints "READY"
//
// Input register i holds 1000 + i, discrete input i is i % 3 == 0; the rest start at zero.
// It serves one TCP client at a time, one after the other, until it is killed.

#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kCount = 200;
constexpr int kNode = 1;

modbus_mapping_t* MakeMapping() {
  modbus_mapping_t* m = modbus_mapping_new(kCount, kCount, kCount, kCount);
  if (!m) return nullptr;
  for (int i = 0; i < kCount; ++i) {
    m->tab_input_registers[i] = static_cast<uint16_t>(1000 + i);
    m->tab_input_bits[i] = i % 3 == 0 ? 1 : 0;
  }
  return m;
}

// Answers requests until the peer goes away (TCP) or forever (RTU).
void Serve(modbus_t* ctx, modbus_mapping_t* mapping, bool tcp) {
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  while (true) {
    const int n = modbus_receive(ctx, query);
    if (n > 0) {
      modbus_reply(ctx, query, n, mapping);
    } else if (n == -1) {
      if (tcp) return;  // connection closed or broken
      modbus_flush(ctx);  // a damaged frame: start afresh
    }
  }
}

int ServeTcp() {
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
  modbus_mapping_t* mapping = MakeMapping();
  if (!ctx || !mapping) return 1;
  const int listener = modbus_tcp_listen(ctx, 1);
  if (listener < 0) {
    std::fprintf(stderr, "listen: %s\n", modbus_strerror(errno));
    return 1;
  }
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  std::printf("PORT %d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  while (true) {
    int s = listener;
    if (modbus_tcp_accept(ctx, &s) < 0) continue;
    Serve(ctx, mapping, true);
    close(modbus_get_socket(ctx));
  }
}

int ServeRtu(const char* device) {
  modbus_t* ctx = modbus_new_rtu(device, 115200, 'N', 8, 1);
  modbus_mapping_t* mapping = MakeMapping();
  if (!ctx || !mapping) return 1;
  modbus_set_slave(ctx, kNode);
  if (modbus_connect(ctx) < 0) {
    std::fprintf(stderr, "open %s: %s\n", device, modbus_strerror(errno));
    return 1;
  }
  std::printf("READY\n");
  std::fflush(stdout);
  Serve(ctx, mapping, false);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "tcp") return ServeTcp();
  if (mode == "rtu" && argc > 2) return ServeRtu(argv[2]);
  std::fprintf(stderr, "usage: %s tcp | rtu DEVICE\n", argv[0]);
  return 2;
}
