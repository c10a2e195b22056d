#pragma once
// The workers' allocations (service answers, chat histories) are freed in the middle of the C
// library's heaps, which keeps those pages as its own: a few minutes of chats left megabytes
// there that nobody used. This hands them back to the system.
namespace zuzu {

void return_free_heap();

}  // namespace zuzu
