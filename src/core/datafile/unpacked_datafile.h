#pragma once

#include "core/datafile/byte_buffer.h"
#include "core/datafile/lzss_unpacker.h"
#include "core/datafile/memory_file.h"

#include <memory>
#include <string>

// A datafile read from disk once, into memory that holds it as the library's
// loaders read it: "slh." and then the datafile's own bytes ("ALL.", the
// object count, the objects). It is read, or unpacked when the file is packed
// whole, only as far as it has been asked for, a little more each time and
// never more than what is there so far calls for: damage found early costs no
// more memory or time, and bytes that are only skipped are not even read from
// a plain file. Memory that cannot be had throws std::bad_alloc.
class CUnpackedDatafile {
public:
    // Bytes of the magic number ("slh.") before the datafile's own.
    static const size_t MAGIC_SIZE = 4;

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

    // The byte at `offset` after "slh.", read already and not passed over
    // since. The bytes move when more are read.
    const unsigned char *at(size_t offset) const { return memory.data() + MAGIC_SIZE + offset - first; }
    // How far it has been read.
    size_t size() const { return unpacked; }
    // The most bytes there may be: all a plain file holds, or what the packed
    // bytes of one could unpack to.
    size_t most() const { return capacity; }
    // True when most() is what there is, as for a plain file.
    bool size_is_known() const { return !unpacker; }
    // Reads on until `end` bytes are there or the file ends; true when they are.
    bool reach(size_t end);
    // As reach(), for bytes that are skipped, never looked at nor handed on
    // from memory; those before them are let go as well.
    bool pass_to(size_t end);
    // Bytes before `offset` are not looked at again: they are let go, once
    // there are enough of them to be worth it.
    void let_go_before(size_t offset);
    // True when unpacking stopped at a reference to a byte the library's
    // unpacker never set, which would give bytes left to chance.
    bool reached_unset_byte() const { return unpacker && unpacker->reached_unset_byte(); }

    // True when `size` bytes of a plain file, as they stand on disk, are
    // better copied by the kernel than read: 64 kB or more.
    bool may_hand_on(size_t size) const;
    // Writes the `size` bytes from `from` on to `file`, from the file on
    // disk; false unless they are all still there.
    bool hand_on(CMemoryFile &file, size_t from, size_t size) const;

    // Writes "slh." and the first `end` bytes, none let go, to `file`; false
    // when they cannot be written.
    bool write_to(CMemoryFile &file, size_t end) const;

private:
    bool refuse(const std::string &reason, bool no_datafile_there);
    bool start_reading(const unsigned char *head, size_t size);
    bool start_unpacking(size_t size);
    void make_room(size_t end);
    size_t next_goal(size_t end) const;
    void read_plain(size_t goal);
    void unpack(size_t goal);
    void read_more_packed_bytes();
    bool starts_like_a_datafile();

    int fd = -1;
    CByteBuffer memory;
    size_t capacity = 0;
    // Bytes before `first` were let go; those up to `unpacked` are there.
    size_t first = 0;
    size_t unpacked = 0;
    bool ended = false;
    // Packed bytes being unpacked, and how many of the file's are still unread.
    CByteBuffer block;
    size_t block_size = 0;
    size_t unread = 0;
    std::unique_ptr<CLzssUnpacker> unpacker;
    std::string why;
    bool no_datafile = false;
};
