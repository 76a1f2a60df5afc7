/*
 * Unpacks a zip archive into a fresh temporary folder and ties the folder's life to an object.
 * Both ways in open the archive with libzip, from a path or from memory, and share one routine
 * that checks the whole entry list first, then makes the folder, then writes entry by entry. The
 * checked list carries the split paths and stated sizes on to the writing, which relies on them.
 * The folder's path reaches the owning object as soon as the folder exists, so a refusal half way
 * still cleans up through the destructor.
 */
#include "simengine/fmu/fmu_archive.h"

#include <zip.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plexa::fmu {

namespace {

// Discards rather than closes, as the archive is only read and there is nothing to write back.
struct ZipCloser {
    void operator()(zip_t* z) const noexcept { zip_discard(z); }
};
// An open entry belongs to its archive, so it must be closed before the Zip is; writeEntry keeps
// it local for that reason.
struct ZipFileCloser {
    void operator()(zip_file_t* f) const noexcept { zip_fclose(f); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Builds the reason for a refusal from a libzip error. The text is copied into the string, so the
// caller may finish the error object afterwards.
std::string zipErrorText(zip_error_t* error)
{
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        return "it is not a zip archive";
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_EOF:
    case ZIP_ER_ZLIB:
        return std::string("the zip archive is damaged (") + zip_error_strerror(error) + ")";
    default:
        return zip_error_strerror(error);
    }
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

// An entry's path as components, or the reason it could lead outside the
// folder. Backslashes count as separators too, as some tools write them.
Result<std::vector<std::string>> entryPath(std::string_view name)
{
    if (name.empty())
        return because("an entry has an empty name");
    // Besides a leading separator this catches a drive prefix, with or without a separator after
    // it: both "C:\x" and "C:x". The cast is needed because isalpha is undefined for negative char
    // values.
    if (name.front() == '/' || name.front() == '\\' ||
        (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))))
        return because("the entry \"" + std::string(name) + "\" has an absolute path");
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes name.size() so that a trailing separator ends in one empty part, which is
    // dropped. For "a/b/" start runs 0, 2, 4 and then 5, giving "a" and "b".
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        // Compares whole components, so a file named "..a" passes while "a/../b" is refused even
        // though it would stay inside.
        if (part == "..")
            return because("the entry \"" + std::string(name) + "\" leads out of its folder (\"..\")");
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

bool isSymbolicLink(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0)
        return false;
    // Archives made on Unix keep the file mode in the upper 16 bits. Attributes 0xA1FF0000 shift
    // to 0xA1FF, whose type bits 0xA000 are S_IFLNK.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// What unpack needs of an entry that passed the checks: Path is split and holds no "..", and it is
// empty only for a folder such as "./".
struct Entry {
    zip_uint64_t Index = 0;
    std::vector<std::string> Path;
    bool IsFolder = false;
    zip_uint64_t Size = 0;
    std::string Name;
};

// Every entry checked, before anything is written.
Result<std::vector<Entry>> checkEntries(zip_t* z)
{
    const zip_int64_t count = zip_get_num_entries(z, 0);
    if (count < 0)
        return because("the zip archive is damaged (no entry list)");
    if (static_cast<zip_uint64_t>(count) > MaxFmuEntries)
        return because("it holds " + std::to_string(count) + " entries, more than the " +
                       std::to_string(MaxFmuEntries) + " accepted");
    std::vector<Entry> entries;
    zip_uint64_t total = 0;
    bool hasDescription = false;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // libzip marks in valid which fields it filled in; the checks below need the name and both
        // sizes.
        if (zip_stat_index(z, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE))
            return because("the zip archive is damaged (" + std::string(zip_strerror(z)) + ")");
        Entry e;
        e.Index = i;
        e.Name = st.name;
        auto path = entryPath(e.Name);
        if (!path)
            return path.refusal();
        if (isSymbolicLink(z, i))
            return because("the entry \"" + e.Name + "\" is a symbolic link");
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return because("the entry \"" + e.Name + "\" is encrypted");
        e.Path = std::move(*path);
        // A zip has no folder type of its own; a trailing separator marks one. back() needs a name
        // that is not empty, which entryPath has ensured.
        e.IsFolder = e.Name.back() == '/' || e.Name.back() == '\\';
        e.Size = st.size;
        if (!e.IsFolder && e.Path.empty())
            return because("the entry \"" + e.Name + "\" names no file");
        // Subtracting instead of adding keeps a huge stated size from overflowing the sum; total
        // never exceeds the limit, so the difference cannot wrap. With 200 MiB counted, an entry
        // of 56 MiB still fits and one byte more does not.
        if (st.size > MaxFmuUnpackedBytes - total)
            return because("it unpacks to more than " + std::to_string(MaxFmuUnpackedBytes >> 20) +
                           " MiB, the most accepted");
        total += st.size;
        // Dividing by the constant copes with a packed size of 0 and cannot overflow. 2 MiB is
        // 2097152 bytes, and 2097152 / 200 gives 10485, so a packed size of 10485 passes and 10484
        // is refused.
        if (st.size > FmuRatioFreeBytes && st.size / MaxFmuCompressionRatio > st.comp_size)
            return because("the entry \"" + e.Name + "\" unpacks to " + std::to_string(st.size) + " bytes from " +
                           std::to_string(st.comp_size) + ", more than " + std::to_string(MaxFmuCompressionRatio) +
                           " times its packed size");
        // Only a file at the top level counts; one in a subfolder does not. The path is compared
        // after splitting, so "./modelDescription.xml" matches too.
        if (!e.IsFolder && e.Path.size() == 1 && e.Path[0] == "modelDescription.xml") {
            if (st.size > MaxModelDescriptionBytes)
                return because("its modelDescription.xml is larger than " +
                               std::to_string(MaxModelDescriptionBytes >> 20) + " MiB");
            hasDescription = true;
        }
        entries.push_back(std::move(e));
    }
    if (!hasDescription)
        return because("it holds no modelDescription.xml");
    return entries;
}

Status makeFolder(const std::filesystem::path& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return {};
    // Saved at once, as the lstat below may overwrite errno.
    const int error = errno;
    struct stat st {};
    // Only a folder this extraction made (nothing else can be in it) may be met again.
    if (error == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return {};
    return because("cannot make the folder " + path.string() + ": " + errnoText(error));
}

// Copies one entry to target in chunks and, if keep is given, appends the same bytes to it. After
// the file is open, errors are gathered in result instead of returned, so that the descriptor is
// closed on the way out.
Status writeEntry(zip_t* z, const Entry& e, const std::filesystem::path& target, std::string* keep)
{
    ZipFile in(zip_fopen_index(z, e.Index, 0));
    if (!in)
        return because("the zip archive is damaged (" + std::string(zip_strerror(z)) + ")");
    // O_EXCL: an entry met twice is refused rather than written over.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            return because("the entry \"" + e.Name + "\" appears twice");
        return because("cannot write " + target.string() + ": " + errnoText(error));
    }
    std::vector<char> buffer(1 << 16);
    zip_uint64_t written = 0;
    Status result;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            zip_error_t* error = zip_file_get_error(in.get());
            result = because("the entry \"" + e.Name + "\" cannot be unpacked: " + zipErrorText(error));
            break;
        }
        if (n == 0)
            break;
        // libzip checks the size against the directory; this keeps the cap
        // whatever the archive claims.
        written += static_cast<zip_uint64_t>(n);
        // Tested before the chunk is written, so a file never grows past the size that
        // checkEntries counted into the total.
        if (written > e.Size) {
            result = because("the zip archive is damaged (the entry \"" + e.Name +
                             "\" unpacks to more than its stated size)");
            break;
        }
        if (keep)
            keep->append(buffer.data(), static_cast<std::size_t>(n));
        const char* p = buffer.data();
        std::size_t left = static_cast<std::size_t>(n);
        // write may take only part of the chunk: of 65536 bytes it might accept 40000, and the
        // loop goes on with the other 25536. A signal before anything was written just repeats the
        // call.
        while (left > 0) {
            const ssize_t w = ::write(fd, p, left);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                result = because("cannot write " + target.string() + ": " + errnoText(errno));
                break;
            }
            p += w;
            left -= static_cast<std::size_t>(w);
        }
        // The break above leaves only the writing loop; this one ends the reading as well.
        if (!result)
            break;
    }
    // Some file systems report a failed write only at close. An earlier error is kept, being
    // nearer to the cause.
    if (::close(fd) != 0 && result)
        result = because("cannot write " + target.string() + ": " + errnoText(errno));
    return result;
}

// Fills folder and description, which belong to the caller's ExtractedFmu. folder stays empty
// until mkdtemp has succeeded, so nothing is removed that was not made here.
Status unpack(zip_t* z, std::filesystem::path& folder, std::string& description)
{
    auto entries = checkEntries(z);
    if (!entries)
        return entries.refusal();
    std::string base = "/tmp";
    // A relative TMPDIR is passed over, since the folder's path would then depend on the working
    // directory.
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/')
        base = tmp;
    std::string pattern = base + "/plexa-fmu-XXXXXX";
    // Replaces the X's in pattern in place and makes the folder with mode 0700.
    if (!::mkdtemp(pattern.data()))
        return because("cannot make a folder to unpack it in " + base + ": " + errnoText(errno));
    folder = pattern;
    for (const Entry& e : *entries) {
        std::filesystem::path target = folder;
        // For a file the last component is its name: "binaries/linux64/m.so" needs 2 folders. The
        // subtraction cannot wrap, as checkEntries refuses a file with an empty path. Parents are
        // made from the path because an archive need not list them as entries.
        const std::size_t folders = e.IsFolder ? e.Path.size() : e.Path.size() - 1;
        for (std::size_t i = 0; i < folders; ++i) {
            target /= e.Path[i];
            if (Status s = makeFolder(target); !s)
                return s.refusal();
        }
        if (e.IsFolder)
            continue;
        target /= e.Path.back();
        const bool isDescription = e.Path.size() == 1 && e.Path[0] == "modelDescription.xml";
        if (Status s = writeEntry(z, e, target, isDescription ? &description : nullptr); !s)
            return s.refusal();
    }
    return {};
}

} // namespace

ExtractedFmu::ExtractedFmu(ExtractedFmu&& other) noexcept
    : m_folder(std::move(other.m_folder)), m_modelDescription(std::move(other.m_modelDescription))
{
    // A moved-from path has no specified value, and an empty folder is what marks an object that
    // owns nothing. Without this both objects might remove the same folder.
    other.m_folder.clear();
}

ExtractedFmu& ExtractedFmu::operator=(ExtractedFmu&& other) noexcept
{
    if (this != &other) {
        // The folder held so far goes first, or its path would be lost and the folder left behind.
        remove();
        m_folder = std::move(other.m_folder);
        m_modelDescription = std::move(other.m_modelDescription);
        other.m_folder.clear();
    }
    return *this;
}

ExtractedFmu::~ExtractedFmu()
{
    remove();
}

void ExtractedFmu::remove() noexcept
{
    if (m_folder.empty())
        return;
    std::error_code ignored; // a folder already gone is no fault at unload
    std::filesystem::remove_all(m_folder, ignored);
    m_folder.clear();
}

Result<ExtractedFmu> ExtractedFmu::extract(const std::filesystem::path& archive)
{
    int code = 0;
    Zip z(zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!z) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string why = zipErrorText(&error);
        zip_error_fini(&error);
        return because(std::move(why));
    }
    ExtractedFmu fmu;
    // On a refusal fmu's destructor removes what was written.
    if (Status s = unpack(z.get(), fmu.m_folder, fmu.m_modelDescription); !s)
        return s.refusal();
    return fmu;
}

Result<ExtractedFmu> ExtractedFmu::extract(std::span<const std::uint8_t> bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the caller: libzip reads them in place, so they must stay valid
    // until z closes, which is before this function returns.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string why = zipErrorText(&error);
        zip_error_fini(&error);
        return because(std::move(why));
    }
    Zip z(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!z) {
        // An archive that opened owns its source; after a failed open it is still ours to free.
        zip_source_free(source);
        std::string why = zipErrorText(&error);
        zip_error_fini(&error);
        return because(std::move(why));
    }
    zip_error_fini(&error);
    ExtractedFmu fmu;
    if (Status s = unpack(z.get(), fmu.m_folder, fmu.m_modelDescription); !s)
        return s.refusal();
    return fmu;
}

bool looksLikeZip(const std::filesystem::path& file)
{
    // Non-blocking and regular files only: a FIFO or a device is no FMU,
    // and its reader (the plant file's) refuses it without waiting.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    unsigned char head[4] = {};
    // Asks the open descriptor, not the path, so the file examined is the one then read.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = regular ? ::read(fd, head, sizeof head) : 0;
    ::close(fd);
    // A local file header, or the end record of an archive without entries.
    return n == 4 && head[0] == 'P' && head[1] == 'K' &&
           ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

} // namespace plexa::fmu
