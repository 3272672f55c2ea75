#pragma once
// This module's binding to the service library: one instance per module, loaded on first use
// from the program folder and released when the module ends. Every function here gives an
// empty or zero result when the library cannot be loaded.
#include <cstdint>
#include <string>

#include "interfaces/iTivolkProxy.h"

// The module's service instance, loading the library on first use; null when that fails (a
// message box says why, and the next call tries again) and once the module has ended (its
// static objects are being destroyed and its instance was released).
iTivolkProxy* GetTivolkPtr();

// Releases the instance with "DeleteInstance" and lets the library go. Runs at module end.
void ReleaseTivolkPtr();

// Makes the given object this module's instance without loading the library (tests); null
// forgets it. An instance set this way is never handed to "DeleteInstance".
void SetTivolkPtr(iTivolkProxy* instance);

// Thin wrappers of the operations that modules use often.
std::wstring GetModuleDir();      // the program folder as the service reports it
std::wstring GetModuleVersion();  // "%u.%u.%u.%u"
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
// The bus's own posts; typed messages go through interfaces/BusSend.h with GetTivolkPtr().
int PostBusMessage(unsigned int id, uintptr_t wparam);  // posts (id, wparam, 0), returns at once
int PostBusMessageDelayed(unsigned int id, unsigned int delayMs);  // posts (id, 0, 0) later

std::string GetDigestKey(const std::string& text);  // the permuted digest (cache keys)

// Reads a text setting of the shell by its key path (for example "APP\\VERSION") with a
// synchronous bus request; empty when nobody answers.
std::wstring QueryLocalString(const char* keyPath);
