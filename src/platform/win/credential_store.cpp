#include "platform/win/credential_store.h"

#include <windows.h>
#include <wincred.h>

#include "platform/win/win_text.h"

namespace zuzu::win {

CredentialManagerStore::CredentialManagerStore(std::string service)
    : service_(std::move(service)) {}

std::wstring CredentialManagerStore::target(std::string_view entry) const {
  return widen(service_ + "/" + std::string(entry));
}

StoreRead CredentialManagerStore::read(std::string_view entry) {
  const std::wstring name = target(entry);
  CREDENTIALW* found = nullptr;
  if (!CredReadW(name.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_FOUND) return std::nullopt;
    return std::unexpected(error_text(error));
  }
  std::string text(reinterpret_cast<const char*>(found->CredentialBlob), found->CredentialBlobSize);
  // The blob is the entry in the clear (a vault record, the legacy token): wiped before the
  // system's copy goes back to its heap.
  if (found->CredentialBlob) SecureZeroMemory(found->CredentialBlob, found->CredentialBlobSize);
  CredFree(found);
  return text;
}

std::expected<void, std::string> CredentialManagerStore::write(std::string_view entry,
                                                               std::string_view text) {
  // Windows refuses larger blobs; checked here too, since not every implementation of the API
  // does, and a store that kept what Windows would not must not pass the tests.
  if (text.size() > kMaxCredentialBytes) {
    return std::unexpected("keychain: the entry is " + std::to_string(text.size()) +
                           " bytes, more than the credential store's " +
                           std::to_string(kMaxCredentialBytes));
  }
  std::wstring name = target(entry);
  std::wstring user = widen(entry);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = name.data();
  credential.UserName = user.data();
  credential.CredentialBlobSize = static_cast<DWORD>(text.size());
  credential.CredentialBlob =
      reinterpret_cast<BYTE*>(const_cast<char*>(text.data()));  // read, never written
  // This machine only: the vault is sealed for this desktop and is not to roam with the profile.
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  if (CredWriteW(&credential, 0)) return {};
  const DWORD error = GetLastError();
  // No credential set for this logon session (a service account, a network logon): there is no
  // store to address at all.
  if (error == ERROR_NO_SUCH_LOGON_SESSION) return std::unexpected("keychain unavailable");
  return std::unexpected("keychain: " + error_text(error));
}

void CredentialManagerStore::remove(std::string_view entry) {
  const std::wstring name = target(entry);
  (void)CredDeleteW(name.c_str(), CRED_TYPE_GENERIC, 0);
}

}  // namespace zuzu::win
