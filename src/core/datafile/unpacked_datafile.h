#pragma once

#include "core/datafile/datafile_walk.h"
#include "core/datafile/lzss_unpacker.h"
#include "core/datafile/memory_file.h"
#include "core/datafile/scratch_buffer.h"

#include <memory>
#include <string>
#include <vector>

// A datafile read from disk once, into memory that holds it as the library's
// loaders read it: "slh." and then the datafile's own bytes ("ALL.", the
// object count, the objects). A file packed whole is read and unpacked only as
// far as it has been asked for, so damage found early costs no more memory or
// time. What is there is then handed on in a memory file.
class CUnpackedDatafile {
public:
    CUnpackedDatafile() = default;
    ~CUnpackedDatafile();

    CUnpackedDatafile(const CUnpackedDatafile &) = delete;
    CUnpackedDatafile &operator=(const CUnpackedDatafile &) = delete;

    // Opens the file `path` names, as it stands: a '#' in it is part of the
    // name. False, with the reason in fault(), unless it begins as a datafile
    // of the current format.
    bool open(const char *path);
    const std::string &fault() const { return why; }
    // After a failed open: there was no datafile at all (no such file, not
    // readable, or other bytes than a datafile's magic numbers).
    bool found_no_datafile() const { return no_datafile; }

    // The datafile's bytes after "slh.", as many as are unpacked so far. They
    // stay where they are while more are unpacked.
    const unsigned char *bytes() const { return memory + MAGIC_SIZE; }
    size_t size() const { return unpacked; }
    // Unpacks until `end` bytes are there or the file ends; true when they are.
    bool reach(size_t end);
    // True when unpacking stopped at a reference to a byte the library's
    // unpacker never set, which would give bytes left to chance.
    bool reached_unset_byte() const { return unpacker && unpacker->reached_unset_byte(); }

    // A memory file holding "slh." and the bytes unpacked so far, with the
    // splices made; NULL when it cannot be made.
    std::unique_ptr<CMemoryFile> finished_file(const std::vector<DatafileSplice> &splices);

private:
    static const size_t MAGIC_SIZE = 4;

    bool refuse(const std::string &reason, bool no_datafile_there);
    bool read_plain(const unsigned char *head, size_t size);
    bool start_unpacking(size_t size);
    bool borrow_memory();
    void read_more_packed_bytes();
    bool starts_like_a_datafile();

    int fd = -1;
    std::unique_ptr<CScratchBuffer> scratch;
    unsigned char *memory = nullptr;
    size_t capacity = 0;
    size_t unpacked = 0;
    // Packed bytes being unpacked, and how many of the file's are still unread.
    std::vector<unsigned char> block;
    size_t block_size = 0;
    size_t unread = 0;
    std::unique_ptr<CLzssUnpacker> unpacker;
    bool unpacking_ended = false;
    std::string why;
    bool no_datafile = false;
};
