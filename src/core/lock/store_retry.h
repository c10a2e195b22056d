#pragma once
// A credential store that could not be read at start-up (no keyring service yet, a locked
// keyring, a time-out) is asked again until it answers; only then is it known whether a vault
// exists.
namespace zuzu {

class Core;

// Reads the store again when it was unavailable and, once it answers, takes what it holds as the
// start-up load would have (the launch unlock included) and tells the page. True when the store
// is readable (now or already). Never call with a lock held: the store may take seconds.
bool retry_unavailable_store(Core& core);

}  // namespace zuzu
