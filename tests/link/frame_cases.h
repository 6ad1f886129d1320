/*
 * Supplies a table of requests for checking frame building and both wire framings against bytes
 * worked out separately. Each row joins the output of a request builder with its expected bytes in
 * hex, first bare, then with the RTU checksum, then with the TCP header. The builders run when
 * FrameCases is called, so a changed builder shows up against the fixed strings.
 */
#pragma once

#include <vector>

#include "link/modbus_frame.h"
#include "link_fixture.h"

namespace qvr::test {

struct FrameCase {
  const char* name;
  Bytes request;  // as the builder makes it
  // Node address, function and data, without any framing.
  const char* expected;
  const char* rtu;  // worked by hand: CRC-16/MODBUS, low byte first
  // The same bytes behind a six-byte header: transaction 0, protocol 0 and a length that counts
  // from the node address on, so nine bytes give 00 09.
  const char* tcp;
};

// One row per function code the system sends.
inline std::vector<FrameCase> FrameCases() {
  // Ten coils, lowest bit first: 0xCD holds coils 0 to 7, and 0x01 sets coil 8 and clears coil 9.
  const std::uint8_t coils[] = {0xCD, 0x01};
  // Two registers, high byte first, with the values 1 and 2; the frame therefore carries count 2
  // but byte count 4.
  const std::uint8_t pair[] = {0x00, 0x01, 0x00, 0x02};
  const std::uint8_t flag[] = {0x56};
  return {
      {"read input registers", ReadRequest(1, FnReadInputRegisters, 1, 1), "01 04 00 01 00 01",
       "01 04 00 01 00 01 60 0A", "00 00 00 00 00 06 01 04 00 01 00 01"},
      {"read input registers node 10", ReadRequest(10, FnReadInputRegisters, 0, 7), "0A 04 00 00 00 07",
       "0A 04 00 00 00 07 B0 B3", "00 00 00 00 00 06 0A 04 00 00 00 07"},
      {"read holding registers", ReadRequest(1, FnReadHoldingRegisters, 10, 2), "01 03 00 0A 00 02",
       "01 03 00 0A 00 02 E4 09", "00 00 00 00 00 06 01 03 00 0A 00 02"},
      {"read coils", ReadRequest(1, FnReadCoils, 0, 10), "01 01 00 00 00 0A",
       "01 01 00 00 00 0A BC 0D", "00 00 00 00 00 06 01 01 00 00 00 0A"},
      {"write single coil", WriteSingleCoilRequest(1, 3, true), "01 05 00 03 FF 00",
       "01 05 00 03 FF 00 7C 3A", "00 00 00 00 00 06 01 05 00 03 FF 00"},
      {"write single register", WriteSingleRegisterRequest(1, 30, 0xFFFF), "01 06 00 1E FF FF",
       "01 06 00 1E FF FF E8 7C", "00 00 00 00 00 06 01 06 00 1E FF FF"},
      {"write multiple coils", WriteMultipleCoilsRequest(1, 0, 10, coils), "01 0F 00 00 00 0A 02 CD 01",
       "01 0F 00 00 00 0A 02 CD 01 70 68", "00 00 00 00 00 09 01 0F 00 00 00 0A 02 CD 01"},
      {"write multiple registers", WriteMultipleRegistersRequest(1, 40, pair),
       "01 10 00 28 00 02 04 00 01 00 02", "01 10 00 28 00 02 04 00 01 00 02 20 10",
       "00 00 00 00 00 0B 01 10 00 28 00 02 04 00 01 00 02"},
      {"memory read", MemoryReadRequest(1, MemReadBytes, 0x13, 4), "01 14 02 00 00 13 04",
       "01 14 02 00 00 13 04 7D E7", "00 00 00 00 00 07 01 14 02 00 00 13 04"},
      {"memory read 24-bit", MemoryReadRequest(1, MemReadBytes24, 74565, 16), "01 14 05 01 23 45 10",
       "01 14 05 01 23 45 10 07 BE", "00 00 00 00 00 07 01 14 05 01 23 45 10"},
      {"memory write", MemoryWriteRequest(1, 0x13, flag), "01 14 04 00 00 13 01 56",
       "01 14 04 00 00 13 01 56 A4 29", "00 00 00 00 00 08 01 14 04 00 00 13 01 56"},
  };
}

}  // namespace qvr::test
