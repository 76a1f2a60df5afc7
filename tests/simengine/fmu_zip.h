// Archives the FMU tests make: from a list of entries, or from a built FMU
// with some entries changed, added or left out.
#pragma once

#include <zip.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fmutest {

// A Name that ends in '/' makes a directory, and writeZip then ignores Content. For a symbolic
// link, Content holds the path the link points to.
struct ZipEntry {
    std::string Name;
    std::string Content;
    bool SymbolicLink = false;
};

// The ASSERT macros return from this function only, which is why it is void; a caller that must
// not go on needs to check for a fatal failure itself.
inline void writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr) << "cannot create " << file;
    for (const ZipEntry& e : entries) {
        zip_int64_t index = -1;
        // Names must not be empty, since back() needs a character to look at.
        if (e.Name.back() == '/') {
            index = zip_dir_add(z, e.Name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip frees the copy once zip_close has written it.
            void* copy = std::malloc(e.Content.size() + 1);
            // The extra byte asked for above keeps the size over zero, as malloc(0) may return
            // null.
            std::memcpy(copy, e.Content.data(), e.Content.size());
            zip_source_t* source = zip_source_buffer(z, copy, e.Content.size(), 1);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(z, e.Name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        ASSERT_GE(index, 0) << zip_strerror(z);
        if (e.SymbolicLink) {
            // Unix keeps the file mode in the upper 16 bits of the attributes: S_IFLNK | 0777 is
            // 0xA1FF, stored as 0xA1FF0000.
            ASSERT_EQ(zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16),
                      0);
        }
    }
    // The entries are only queued until here; zip_close writes the archive, so errors in writing
    // show up now.
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

// Every entry of an archive, by name, in the archive's order.
inline std::vector<ZipEntry> readZip(const std::filesystem::path& file)
{
    std::vector<ZipEntry> entries;
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &error);
    // EXPECT, not ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_NE(z, nullptr) << "cannot open " << file;
    if (!z)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // SymbolicLink keeps its default, so a link reads back as a plain entry.
        ZipEntry e{st.name, std::string(st.size, '\0')};
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (st.size > 0)
            zip_fread(f, e.Content.data(), st.size);
        zip_fclose(f);
        entries.push_back(std::move(e));
    }
    zip_discard(z);
    return entries;
}

inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write " << file;
}

inline void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on after the inserted text, so "a" to "aa" turns "aba" into "aabaa" and
    // ends. An empty from would match everywhere and never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace fmutest
