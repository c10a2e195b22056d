#pragma once
// The process that holds the vault's keys keeps them to itself.
namespace zuzu {

// No core dump of this process is written, and other processes of the same user can no longer
// attach to it or read its memory through /proc. (Secret buffers are also left out of dumps
// page by page; this covers whatever else holds a copy.) Call once, first thing in main.
void guard_process() noexcept;

}  // namespace zuzu
