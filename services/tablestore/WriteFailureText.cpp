/*
 * Words each kind of write failure for the user, in Chinese. WriteFailureText speaks of data.db
 * and supplies the clause that NotStoredText builds into a sentence, while WriteFailureReason says
 * only "the file" and so suits other files too. Both return a clause without closing punctuation.
 */
#include "services/tablestore/WriteFailureText.h"

#include "platform/base/Utf8Codec.h"
#include "services/tablestore/db_global.h"

std::wstring WriteFailureText(plat::WriteFailure failure) {
    using plat::WriteFailure;
    switch (failure) {
        case WriteFailure::kDiskFull:
            return L"磁盘空间已满，请腾出空间后再试";
        case WriteFailure::kNotWritable: {
            const std::string folder = db_global::Folder();
            // Without a folder name the general wording is used, so the message shows no gap where
            // the path would stand.
            if (folder.empty())
                return L"数据文件夹不能写入";
            return L"数据文件夹 " + Utf8ToWide(folder) + L" 或其中的数据文件 data.db 不能写入";
        }
        case WriteFailure::kLocked:
            return L"数据文件 data.db 正被其他程序使用";
        case WriteFailure::kIoError:
            return L"读写磁盘时出错";
        case WriteFailure::kDamaged:
            return L"数据文件 data.db 已损坏";
        case WriteFailure::kRefused:
            return L"数据文件 data.db 拒绝了这次写入";
        // These kinds tell the user no cause, so they leave the switch for the general text below.
        case WriteFailure::kNone:
        case WriteFailure::kOther:
            break;
    }
    return L"数据文件 data.db 无法写入";
}

std::wstring WriteFailureReason(plat::WriteFailure failure) {
    using plat::WriteFailure;
    switch (failure) {
        case WriteFailure::kDiskFull:
            return L"磁盘空间已满";
        case WriteFailure::kNotWritable:
            return L"文件或它所在的文件夹不能写入";
        case WriteFailure::kLocked:
            return L"文件正被其他程序使用";
        case WriteFailure::kIoError:
            return L"读写磁盘时出错";
        case WriteFailure::kDamaged:
            return L"文件已损坏";
        case WriteFailure::kRefused:
            return L"写入被拒绝";
        case WriteFailure::kNone:
        case WriteFailure::kOther:
            break;
    }
    return L"写入出错";
}

std::wstring NotStoredText(const std::wstring& what, plat::WriteFailure failure) {
    // Adds the comma and the full stop itself, so what must come without closing punctuation.
    return what + L"，" + WriteFailureText(failure) + L"。";
}
