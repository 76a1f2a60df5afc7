/*
 * Reads the ELF header, then the program header table entry by entry, keeping the furthest file
 * offset that either names and comparing it with the file's size. Each check relies on those
 * before it, so their order matters, and the first to fail decides the text returned.
 */
#include "engine/elf_check.h"

#include <QFile>

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace zelk {

namespace {

// The program's own class and byte order: only those can be loaded.
constexpr unsigned char NativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char NativeData =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

} // namespace

QString elfProblem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read: %1").arg(file.errorString());
    const qint64 size = file.size();
    ElfW(Ehdr) header{};
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != static_cast<qint64>(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_type != ET_DYN)
        return QStringLiteral("it is not an ELF shared object");
    // This comes before the fields below are used, because from e_entry on the header's layout
    // differs between 32-bit and 64-bit files.
    if (header.e_ident[EI_CLASS] != NativeClass || header.e_ident[EI_DATA] != NativeData)
        return QStringLiteral("it is an ELF shared object for another kind of machine");
    // The loop below reads entries back to back, so their size must be exactly that of the native
    // struct.
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0)
        return QStringLiteral("its program headers are missing");

    const auto cutShort = [size](quint64 needed) {
        return QStringLiteral("it is %1 bytes long, but its program headers need %2").arg(size).arg(needed);
    };
    // Ends past the file, or past what 64 bits hold, are both too long.
    const auto end = [](quint64 offset, quint64 length) {
        return offset > std::numeric_limits<quint64>::max() - length ? std::numeric_limits<quint64>::max()
                                                                     : offset + length;
    };
    const quint64 tableEnd = end(header.e_phoff, quint64(header.e_phnum) * sizeof(ElfW(Phdr)));
    if (tableEnd > quint64(size))
        return cutShort(tableEnd);
    // The cast cannot go negative: tableEnd fits in the file, so e_phoff does too.
    if (!file.seek(qint64(header.e_phoff)))
        return QStringLiteral("its program headers cannot be read");
    quint64 needed = tableEnd;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (file.read(reinterpret_cast<char*>(&segment), sizeof segment) != static_cast<qint64>(sizeof segment))
            return QStringLiteral("its program headers cannot be read");
        // Every segment's bytes in the file, whether the loader maps them
        // (PT_LOAD) or reads them (PT_DYNAMIC, PT_NOTE, ...).
        if (segment.p_filesz != 0)
            needed = std::max(needed, end(segment.p_offset, segment.p_filesz));
    }
    // Ending exactly at the file's end passes. With 8000 bytes, a segment at offset 4096 of length
    // 5000 needs 9096 and is refused.
    if (needed > quint64(size))
        return cutShort(needed);
    return {};
}

} // namespace zelk
