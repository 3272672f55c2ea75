#pragma once

// Fixed keys of the value cipher (foundation/codec/Blowfish.h), one per store or channel. They are
// the key texts' bytes as stored; characters outside ASCII are code page 936 bytes, written as
// escapes (never as source literals, whose encoding would be UTF-8).

// Values of the database table "global" (one process-wide object).
inline constexpr char kGlobalTableKey[] =
    "83k20@@7#$qwe%$qwe55t722ZXCVZXB(()POI;;;q%^&4*(*HJKL<>/,'/'];][";

// Values of the table "map" (the map store object).
inline constexpr char kMapTableKey[] =
    "###**$#@~`3^^!#$%$#^&*^&QWERT42poiuyt~~`9abc^&^&%P%$~~```&,>>/'?:[]:{]";

// Values of the table "sample" (the sample store object).
inline constexpr char kSampleTableKey[] =
    "#^%!@$#&^&%P%$~~```&,>>/'?#^&*^[$!*~`3^2~`9mNQpoiuyt~K7@@&z]:{]&QWs&^:";

// Exported and imported rule files (a fresh object per file).
inline constexpr char kRuleFileKey[] = "plmok9ij765@###$8&^x4qw^&ZXc1212!!@121#$67^890&^&**";

// Problem-set values of the table "subject": the value cipher's key objects A and B start
// with the table key; A is then keyed with the installation's value key, under which every
// stored problem set of an installation is enciphered (a set can only be read back with it).
inline constexpr char kValueTableKey[] = "tb7#Qe!9vK2@xLm4^Rw8*Zp1&Ys6%Hd3";
inline constexpr char kInstallationValueKey[] = "Sj4$Nv8!Tq2@Lc6^Wx9*Bm1&Pk5%Rz7#";

// Service frames until the service sends a key for the connection, and the built-in key of
// every encrypted side-file store (services/tivolk/BfStore): one key. 嘿 is "\xBA\xD9".
inline constexpr char kServiceFrameKey[] =
    "%^&QWE~pLm*&ZX\xBA\xD9\xBA\xD9"
    "B@!TY#$%qaz^^V^V^V###$$$@@@!!RTUIOPKLMNQ";

static_assert(sizeof(kGlobalTableKey) - 1 == 63);
static_assert(sizeof(kMapTableKey) - 1 == 70);
static_assert(sizeof(kSampleTableKey) - 1 == 70);
static_assert(sizeof(kRuleFileKey) - 1 == 51);
static_assert(sizeof(kValueTableKey) - 1 == 32);
static_assert(sizeof(kInstallationValueKey) - 1 == 32);
static_assert(sizeof(kServiceFrameKey) - 1 == 58);
