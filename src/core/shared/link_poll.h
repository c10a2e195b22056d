#pragma once
// Ending a running link poll. Linking starts the poll; the lock's wipe and a PIN reset end it too,
// so the rule sits below both.
namespace zuzu {

class Core;

// Ends a running link poll at its next check (with its copy of the data key) and forgets the
// pending code: link_cancel, and whenever the vault the poll would store into is wiped.
void end_link_poll(Core& core);

}  // namespace zuzu
