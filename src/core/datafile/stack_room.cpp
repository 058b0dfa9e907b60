#include "core/datafile/stack_room.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cstdint>
#include <exception>
#include <new>

namespace {

// When the stack's extent cannot be had, the stack is taken to be as large
// as its limit allows, less this share for what is used above the caller.
const size_t SHARE_TAKEN_AS_USED = 8;
// The stack limit when there is none.
const size_t UNLIMITED_STACK = 8u << 20;

uintptr_t frame_address()
{
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

uintptr_t stack_end_from_limit()
{
    rlimit limit;
    size_t size = UNLIMITED_STACK;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        size = limit.rlim_cur;
    size -= size / SHARE_TAKEN_AS_USED;
    uintptr_t here = frame_address();
    return here > size ? here - size : 0;
}

// The lowest address of this thread's stack. Finding the first thread's
// reads the process's memory map, so it is found once a thread.
uintptr_t stack_end()
{
    static thread_local uintptr_t end = 0;
    if (end != 0)
        return end;
    pthread_attr_t attributes;
    void *lowest = nullptr;
    size_t size = 0;
    bool known = pthread_getattr_np(pthread_self(), &attributes) == 0;
    if (known) {
        known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
        pthread_attr_destroy(&attributes);
    }
    end = known ? reinterpret_cast<uintptr_t>(lowest) : stack_end_from_limit();
    return end;
}

struct Job {
    const std::function<bool()> *run;
    bool result = false;
    std::exception_ptr error;
};

void *run_job(void *job_bytes)
{
    Job &job = *static_cast<Job *>(job_bytes);
    try {
        job.result = (*job.run)();
    } catch (...) {
        job.error = std::current_exception();
    }
    return nullptr;
}

}  // namespace

size_t stack_left()
{
    uintptr_t here = frame_address(), end = stack_end();
    return here > end ? here - end : 0;
}

bool on_a_stack_of_its_own(size_t size, const std::function<bool()> &job)
{
    Job running{&job, false, nullptr};
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0)
        throw std::bad_alloc();
    bool made = pthread_attr_setstacksize(&attributes, size) == 0 &&
                pthread_create(&thread, &attributes, run_job, &running) == 0;
    pthread_attr_destroy(&attributes);
    if (!made)
        throw std::bad_alloc();
    pthread_join(thread, nullptr);
    if (running.error)
        std::rethrow_exception(running.error);
    return running.result;
}
