#include "engine/pellix_client.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "pellix/read_version.h"

namespace PELLIXCLIENT {
namespace {

// The program file's name, bare: the version reader looks in the program's
// own folder first.
constexpr char ProgramFileName[] = "VombraNivra";
constexpr std::int32_t FileNameCapacity = 260;

std::array<char, FileNameCapacity> fileNameBuffer{};

}  // namespace

void GETRESOURCEVERSION(std::span<char, VersionTextCapacity> text, int& length) {
    std::int32_t written = 0;
    fileNameBuffer.fill(' ');
    std::memcpy(fileNameBuffer.data(), ProgramFileName, sizeof ProgramFileName);  // with its NUL
    const std::int32_t capacity = FileNameCapacity;
    ReadVersion(fileNameBuffer.data(), &capacity, text.data(), &written);
    length = written;
}

}  // namespace PELLIXCLIENT
