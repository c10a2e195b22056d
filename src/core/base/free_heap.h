#pragma once
// The workers' allocations (service answers, chat histories, key derivation) are freed in
// the middle of the C library's heaps, which keeps those pages as its own: over a day of chats
// that held megabytes nobody used. This hands them back to the system.
namespace zuzu {

void return_free_heap();

}  // namespace zuzu
