#pragma once

#include <cstddef>
#include <functional>

// Room on the stack for work that goes as deep as a file leads it.

// Bytes of the calling thread's stack left below the caller's frame.
size_t stack_left();

// Runs `job` on a thread of its own, with a stack of `size` bytes, while the
// caller waits, and returns what it returns; an exception it throws is
// thrown here. std::bad_alloc when no such thread can be made.
bool on_a_stack_of_its_own(size_t size, const std::function<bool()> &job);
