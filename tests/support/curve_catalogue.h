#pragma once
// A catalogue of the KVX family's groups with what the family's own lacks: a curve group (item 0
// the identification text, item 1 a 1024-byte table written in several frames) and three
// commands (one whose payload a builder writes, one broadcast, one the operator confirms and
// whose reply is evaluated). Tests and the test-only program install it.
#include <cstdint>
#include <string>

#include "catalogue/records.h"
#include "curves/curve_writer.h"

namespace testing_support {

constexpr char CURVE_GROUP_CODE = 'K';
constexpr uint16_t CURVE_TEXT_BYTES = 16;
constexpr uint16_t CURVE_TABLE_BYTES = 1024;
// 1040 payload bytes: a first frame of 200, then frames of 240, the last with the rest.
constexpr uint16_t CURVE_FIRST_CHUNK = 200;
constexpr uint16_t CURVE_MAX_CHUNK = 240;

constexpr char COMMAND_RESET = 'B';      // to the relay, payload by its builder
constexpr char COMMAND_SYNC = 'S';       // broadcast, fixed payload
constexpr char COMMAND_TEST_TRIP = 'X';  // to the relay, confirmed, reply evaluated

// The bytes the reset command's builder writes, and the fixed payloads of the other two.
inline constexpr uint8_t RESET_PAYLOAD[2] = {0x52, 0x49};
inline constexpr uint8_t SYNC_PAYLOAD[3] = {0x0C, 0x1E, 0x00};
// Not a status byte: a reply of one status byte could otherwise repeat the request exactly, and a
// request that comes back unchanged is an echo of the line.
inline constexpr uint8_t TEST_TRIP_PAYLOAD[1] = {0x54};

// Installs the catalogue (its curve group storage zeroed) and returns the view it replaced.
CatalogueView install_curve_catalogue();
// The curve group record and its storage: item 0 at 0, item 1 at CURVE_TEXT_BYTES.
GroupRecord& curve_group_record();
uint8_t* curve_group_storage();

// Curve 5, IEC standard inverse (a formula curve, a = 0.02, c = 0.14), 20 points from multiple 2
// to 20.
CurveFileContent standard_inverse_curve();

// Model-database lines ("MODELO NOMBRE TIPO NORDEN MSELEC") of model KVX1*0*A offering the
// family's groups, the curve group and the three commands.
std::string curve_model_source();

}  // namespace testing_support
