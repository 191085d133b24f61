// Test input placed so that its last byte sits right before an unreadable page: a read or
// write one byte past the end faults at once, even without a sanitizer.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class GuardedBlock {
public:
    // A writable copy of `size` bytes of `data` (null: zeros) ending at a PROT_NONE page.
    GuardedBlock(const uint8_t* data, size_t size) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t usable = (size + page - 1) / page * page;
        mapped_ = usable + page;
        void* m = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) abort();
        base_ = static_cast<uint8_t*>(m);
        if (mprotect(base_ + usable, page, PROT_NONE) != 0) abort();
        bytes_ = base_ + usable - size;
        if (data && size) std::memcpy(bytes_, data, size);
    }
    ~GuardedBlock() { munmap(base_, mapped_); }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    uint8_t* bytes() const { return bytes_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* bytes_ = nullptr;
    size_t mapped_ = 0;
};
