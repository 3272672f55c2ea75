#pragma once
// What the user is told about a write to data.db that did not happen: one text per kind of
// failure (platform/base/WriteFailure.h), the one place where a failed write becomes words.
// Every command that stores in data.db (saving, importing and receiving rules, the rule tree's
// edits, saving and deleting problem sets) shows its box with these words.
//
// The texts name data.db's folder (db_global::Folder) where the folder or the file may not be
// written, so the user knows which folder to mend. Any thread.
#include <string>

#include "platform/base/WriteFailure.h"

// Why a write did not happen, as a clause without a full stop ("磁盘空间已满").
std::wstring WriteFailureText(plat::WriteFailure failure);

// Why a write did not happen, as a clause that names no file or folder ("磁盘空间已满"), for a
// text that has named the file already.
std::wstring WriteFailureReason(plat::WriteFailure failure);

// "<what>，<why>。": what was not kept ("规则没有保存") and why.
std::wstring NotStoredText(const std::wstring& what, plat::WriteFailure failure);
