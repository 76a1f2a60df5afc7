// An FMU's archive unpacked into a private folder of its own (mode 0700,
// under $TMPDIR or /tmp, never beside the FMU), removed with the object.
//
// The archive is untrusted input: every entry is checked before anything is
// written, so nothing lands outside the folder. Refused are an archive that
// is not a zip or is damaged, an entry with an absolute path, a `..`
// component or a symbolic link, an encrypted entry, more than
// MaxFmuEntries entries, more than MaxFmuUnpackedBytes unpacked in all, an
// entry that unpacks to more than MaxFmuCompressionRatio times its packed
// size (past its first MiB), and an archive without modelDescription.xml.
#pragma once

#include "simengine/model/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace plexa::fmu {

inline constexpr std::uint64_t MaxFmuUnpackedBytes = std::uint64_t{256} << 20;
inline constexpr std::uint64_t MaxFmuEntries = 10000;
inline constexpr std::uint64_t MaxFmuCompressionRatio = 200;
inline constexpr std::uint64_t FmuRatioFreeBytes = std::uint64_t{1} << 20;
// modelDescription.xml is read into memory; larger ones are refused.
inline constexpr std::uint64_t MaxModelDescriptionBytes = std::uint64_t{64} << 20;

class ExtractedFmu {
public:
    // Unpacks the archive at path, or the archive in bytes (the fuzz target's).
    static Result<ExtractedFmu> extract(const std::filesystem::path& archive);
    static Result<ExtractedFmu> extract(std::span<const std::uint8_t> bytes);

    ExtractedFmu(ExtractedFmu&& other) noexcept;
    ExtractedFmu& operator=(ExtractedFmu&& other) noexcept;
    ExtractedFmu(const ExtractedFmu&) = delete;
    ExtractedFmu& operator=(const ExtractedFmu&) = delete;
    ~ExtractedFmu();

    const std::filesystem::path& folder() const noexcept { return m_folder; }
    // The text of modelDescription.xml, read while unpacking.
    const std::string& modelDescription() const noexcept { return m_modelDescription; }

private:
    ExtractedFmu() = default;
    void remove() noexcept;

    std::filesystem::path m_folder;
    std::string m_modelDescription;
};

// Whether the file starts as a zip archive does (its content, not its name).
bool looksLikeZip(const std::filesystem::path& file);

} // namespace plexa::fmu
