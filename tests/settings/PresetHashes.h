// Stored exit passwords the tests check against.
#pragma once

// Made by libsodium itself (crypto_pwhash_argon2id_str, _argon2i_str and
// _scryptsalsa208sha256_str with each preset) for the password "geheim 42!".
struct PresetHash {
  const char* preset;
  const char* stored;
  bool costly;  // a second check of a wrong password is left out
};
const PresetHash kPresetHashes[] = {
    {"argon2id min",
     "$argon2id$v=19$m=8,t=1,p=1$yKtBrrhOJEYrQOgueUk65Q$a0O45P+iw4tLhSVtbIQhz2Vpp2SrUumWh/"
     "5hYmVfmmo",
     false},
    {"argon2id interactive",
     "$argon2id$v=19$m=65536,t=2,p=1$0TnI165xKB4PuyH5cfyo8A$"
     "BobqG8bb2AtaVwRP9PQWkG1n68AvYjG2fahoYxBd8zc",
     false},
    {"argon2id moderate",
     "$argon2id$v=19$m=262144,t=3,p=1$ixxbJ8jMwPYlFOetSYeX4Q$"
     "7Ncr6bQ1KIpqkPC6cPWuHIladLzrhvXRTtyJdGP120Q",
     true},
    {"argon2id sensitive",
     "$argon2id$v=19$m=1048576,t=4,p=1$BgBqKvBekb7F2/"
     "h17oYJyg$xFHJjPcnM0DPbf9kYErbcowEqBq3jaIxKhM6w31JyDI",
     true},
    {"argon2i interactive",
     "$argon2i$v=19$m=32768,t=4,p=1$XhZ1rPiigqQy+E3eX0mBSg$"
     "Ahadv50DVAQMFsTgz0FI8jRVGIV7Jk0j1lqEVOdfmRs",
     false},
    {"argon2i moderate",
     "$argon2i$v=19$m=131072,t=6,p=1$kTVMFl0oyA1/"
     "RSITKHhvYA$3Zvuy8lDexs2Gbf6E66py60GVuyVsRztRbTyDlYbPxo",
     true},
    {"argon2i sensitive",
     "$argon2i$v=19$m=524288,t=8,p=1$gBI1lotN9LfolE3X/3lR7w$UNXddVN6CQHneqqMOd0C3LU2VcKMNSd/"
     "7zHCx9n5wFw",
     true},
    {"scrypt interactive",
     "$7$C6..../"
     "....r3D8GaXZshK9d9HNCU4wH.rJG3LFq1Z8m0ZheYL7w77$CFgJuiDQB3uNVAVDwPcN.1yswDz.rO6odrojUGswuM6",
     false},
    {"scrypt sensitive",
     "$7$I6..../....lhxMW35cbz.8cpVZ53izXt/pJ6Gbcnhi.SU9fx.kIg2$/fHYvLntEDVS8VTg0/"
     "nZN9RKHQO5F0.tcXdRFfzwpVC",
     true},
};
