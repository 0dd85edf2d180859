#include "installer/PayloadWriter.h"

#include <zip.h>

#include <stdexcept>

namespace installer {

void PayloadWriter::add(std::string name, std::string bytes, std::uint32_t mode, bool stored)
{
    items_.push_back({std::move(name), std::move(bytes), mode, false, stored});
}

void PayloadWriter::addPlain(std::string name, std::string bytes)
{
    items_.push_back({std::move(name), std::move(bytes), 0, false, false});
}

void PayloadWriter::addDirectory(std::string name, std::uint32_t mode)
{
    items_.push_back({std::move(name), {}, mode, true, false});
}

void PayloadWriter::addSymlink(std::string name, std::string target)
{
    items_.push_back({std::move(name), std::move(target), 0120777, false, true});
}

std::vector<std::uint8_t> PayloadWriter::build() const
{
    if (items_.empty()) {
        // libzip writes nothing for an archive without entries; the end record alone is the empty zip.
        std::vector<std::uint8_t> empty(22, 0);
        empty[0] = 0x50, empty[1] = 0x4b, empty[2] = 0x05, empty[3] = 0x06;
        return empty;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (memory == nullptr)
        throw std::runtime_error("cannot make an archive in memory");
    zip_source_keep(memory);
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(memory);
        throw std::runtime_error("cannot make an archive in memory");
    }
    auto fail = [&](const std::string& what) {
        const std::string text = what + ": " + zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(memory);
        throw std::runtime_error(text);
    };
    for (const Item& item : items_) {
        zip_int64_t index = -1;
        if (item.directory) {
            index = zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* bytes = zip_source_buffer(archive, item.bytes.data(), item.bytes.size(), 0);
            if (bytes == nullptr)
                fail("cannot add " + item.name);
            index = zip_file_add(archive, item.name.c_str(), bytes, ZIP_FL_ENC_UTF_8);
            if (index < 0)
                zip_source_free(bytes);
        }
        if (index < 0)
            fail("cannot add " + item.name);
        const auto at = static_cast<zip_uint64_t>(index);
        if (!item.directory &&
            zip_set_file_compression(archive, at, item.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9) != 0)
            fail("cannot compress " + item.name);
        const zip_uint8_t system = item.mode != 0 ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS;
        if (zip_file_set_external_attributes(archive, at, 0, system, item.mode << 16) != 0)
            fail("cannot mark " + item.name);
    }
    if (zip_close(archive) != 0)
        fail("cannot finish the archive");

    std::vector<std::uint8_t> out;
    if (zip_source_open(memory) != 0) {
        zip_source_free(memory);
        throw std::runtime_error("cannot read the archive back");
    }
    zip_source_seek(memory, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(memory);
    zip_source_seek(memory, 0, SEEK_SET);
    if (size > 0) {
        out.resize(static_cast<std::size_t>(size));
        if (zip_source_read(memory, out.data(), out.size()) != size)
            out.clear();
    }
    zip_source_close(memory);
    zip_source_free(memory);
    if (out.empty() && !items_.empty())
        throw std::runtime_error("cannot read the archive back");
    return out;
}

}  // namespace installer
