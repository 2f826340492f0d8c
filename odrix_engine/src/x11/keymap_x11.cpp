#include "keymap_x11.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>

namespace odrix::x11 {

namespace {

struct Pair {
  unsigned long keysym;
  int32_t vk;
};

// Windows virtual-key codes used below.
enum : int32_t {
  kBack = 0x08,
  kTab = 0x09,
  kReturn = 0x0D,
  kShift = 0x10,
  kControl = 0x11,
  kMenu = 0x12,
  kPause = 0x13,
  kCapital = 0x14,
  kEscape = 0x1B,
  kSpace = 0x20,
  kPrior = 0x21,
  kNext = 0x22,
  kEnd = 0x23,
  kHome = 0x24,
  kLeft = 0x25,
  kUp = 0x26,
  kRight = 0x27,
  kDown = 0x28,
  kSnapshot = 0x2C,
  kInsert = 0x2D,
  kDelete = 0x2E,
  kLWin = 0x5B,
  kRWin = 0x5C,
  kApps = 0x5D,
  kNumpad0 = 0x60,
  kMultiply = 0x6A,
  kAdd = 0x6B,
  kSeparator = 0x6C,
  kSubtract = 0x6D,
  kDecimal = 0x6E,
  kDivide = 0x6F,
  kF1 = 0x70,
  kNumLock = 0x90,
  kScroll = 0x91,
  kVolumeMute = 0xAD,
  kVolumeDown = 0xAE,
  kVolumeUp = 0xAF,
  kMediaNext = 0xB0,
  kMediaPrev = 0xB1,
  kMediaStop = 0xB2,
  kMediaPlayPause = 0xB3,
  kOem1 = 0xBA,
  kOemPlus = 0xBB,
  kOemComma = 0xBC,
  kOemMinus = 0xBD,
  kOemPeriod = 0xBE,
  kOem2 = 0xBF,
  kOem3 = 0xC0,
  kOem4 = 0xDB,
  kOem5 = 0xDC,
  kOem6 = 0xDD,
  kOem7 = 0xDE,
  kOem102 = 0xE2,
};

constexpr Pair kKeysyms[] = {
    {XK_BackSpace, kBack},
    {XK_Tab, kTab},
    {XK_ISO_Left_Tab, kTab},
    {XK_Return, kReturn},
    {XK_KP_Enter, kReturn},
    {XK_Shift_L, kShift},
    {XK_Shift_R, kShift},
    {XK_Control_L, kControl},
    {XK_Control_R, kControl},
    {XK_Alt_L, kMenu},
    {XK_Alt_R, kMenu},
    {XK_Meta_L, kMenu},
    {XK_Meta_R, kMenu},
    {XK_ISO_Level3_Shift, kMenu},
    {XK_Pause, kPause},
    {XK_Caps_Lock, kCapital},
    {XK_Escape, kEscape},
    {XK_space, kSpace},
    {XK_Prior, kPrior},
    {XK_Next, kNext},
    {XK_End, kEnd},
    {XK_Home, kHome},
    {XK_Left, kLeft},
    {XK_Up, kUp},
    {XK_Right, kRight},
    {XK_Down, kDown},
    {XK_Print, kSnapshot},
    {XK_Sys_Req, kSnapshot},
    {XK_Insert, kInsert},
    {XK_Delete, kDelete},
    {XK_Super_L, kLWin},
    {XK_Super_R, kRWin},
    {XK_Menu, kApps},
    {XK_KP_Insert, kNumpad0 + 0},
    {XK_KP_End, kNumpad0 + 1},
    {XK_KP_Down, kNumpad0 + 2},
    {XK_KP_Next, kNumpad0 + 3},
    {XK_KP_Left, kNumpad0 + 4},
    {XK_KP_Begin, kNumpad0 + 5},
    {XK_KP_Right, kNumpad0 + 6},
    {XK_KP_Home, kNumpad0 + 7},
    {XK_KP_Up, kNumpad0 + 8},
    {XK_KP_Prior, kNumpad0 + 9},
    {XK_KP_Delete, kDecimal},
    {XK_KP_Decimal, kDecimal},
    {XK_KP_Multiply, kMultiply},
    {XK_KP_Add, kAdd},
    {XK_KP_Separator, kSeparator},
    {XK_KP_Subtract, kSubtract},
    {XK_KP_Divide, kDivide},
    {XK_Num_Lock, kNumLock},
    {XK_Scroll_Lock, kScroll},
    {XK_semicolon, kOem1},
    {XK_colon, kOem1},
    {XK_equal, kOemPlus},
    {XK_plus, kOemPlus},
    {XK_comma, kOemComma},
    {XK_minus, kOemMinus},
    {XK_underscore, kOemMinus},
    {XK_period, kOemPeriod},
    {XK_slash, kOem2},
    {XK_question, kOem2},
    {XK_grave, kOem3},
    {XK_asciitilde, kOem3},
    {XK_bracketleft, kOem4},
    {XK_braceleft, kOem4},
    {XK_backslash, kOem5},
    {XK_bar, kOem5},
    {XK_bracketright, kOem6},
    {XK_braceright, kOem6},
    {XK_apostrophe, kOem7},
    {XK_quotedbl, kOem7},
    {XK_less, kOem102},
    {XK_greater, kOem102},
    {XF86XK_AudioMute, kVolumeMute},
    {XF86XK_AudioLowerVolume, kVolumeDown},
    {XF86XK_AudioRaiseVolume, kVolumeUp},
    {XF86XK_AudioNext, kMediaNext},
    {XF86XK_AudioPrev, kMediaPrev},
    {XF86XK_AudioStop, kMediaStop},
    {XF86XK_AudioPlay, kMediaPlayPause},
    {XF86XK_AudioPause, kMediaPlayPause},
};

// Evdev key codes 0 … 194 on a US layout.
constexpr std::array<uint8_t, 195> kEvdev = [] {
  std::array<uint8_t, 195> t{};
  t[1] = kEscape;
  for (int i = 0; i < 9; ++i) t[2 + i] = static_cast<uint8_t>('1' + i);
  t[11] = '0';
  t[12] = kOemMinus, t[13] = kOemPlus, t[14] = kBack, t[15] = kTab;
  const char row1[] = "QWERTYUIOP", row2[] = "ASDFGHJKL", row3[] = "ZXCVBNM";
  for (int i = 0; i < 10; ++i) t[16 + i] = static_cast<uint8_t>(row1[i]);
  for (int i = 0; i < 9; ++i) t[30 + i] = static_cast<uint8_t>(row2[i]);
  for (int i = 0; i < 7; ++i) t[44 + i] = static_cast<uint8_t>(row3[i]);
  t[26] = kOem4, t[27] = kOem6, t[28] = kReturn, t[29] = kControl, t[39] = kOem1;
  t[40] = kOem7, t[41] = kOem3, t[42] = kShift, t[43] = kOem5, t[51] = kOemComma;
  t[52] = kOemPeriod, t[53] = kOem2, t[54] = kShift, t[55] = kMultiply, t[56] = kMenu;
  t[57] = kSpace, t[58] = kCapital;
  for (int i = 0; i < 10; ++i) t[59 + i] = static_cast<uint8_t>(kF1 + i);
  t[69] = kNumLock, t[70] = kScroll;
  t[71] = kNumpad0 + 7, t[72] = kNumpad0 + 8, t[73] = kNumpad0 + 9, t[74] = kSubtract;
  t[75] = kNumpad0 + 4, t[76] = kNumpad0 + 5, t[77] = kNumpad0 + 6, t[78] = kAdd;
  t[79] = kNumpad0 + 1, t[80] = kNumpad0 + 2, t[81] = kNumpad0 + 3, t[82] = kNumpad0;
  t[83] = kDecimal, t[86] = kOem102, t[87] = kF1 + 10, t[88] = kF1 + 11, t[96] = kReturn;
  t[97] = kControl, t[98] = kDivide, t[99] = kSnapshot, t[100] = kMenu, t[102] = kHome;
  t[103] = kUp, t[104] = kPrior, t[105] = kLeft, t[106] = kRight, t[107] = kEnd;
  t[108] = kDown, t[109] = kNext, t[110] = kInsert, t[111] = kDelete, t[113] = kVolumeMute;
  t[114] = kVolumeDown, t[115] = kVolumeUp, t[119] = kPause, t[125] = kLWin, t[126] = kRWin;
  t[127] = kApps, t[163] = kMediaNext, t[164] = kMediaPlayPause, t[165] = kMediaPrev;
  t[166] = kMediaStop;
  for (int i = 0; i < 12; ++i) t[183 + i] = static_cast<uint8_t>(kF1 + 12 + i);
  return t;
}();

}  // namespace

int32_t keysymToVk(unsigned long keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<int32_t>(keysym - XK_a + 'A');
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int32_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<int32_t>(keysym);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return static_cast<int32_t>(kNumpad0 + (keysym - XK_KP_0));
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<int32_t>(kF1 + (keysym - XK_F1));
  for (const Pair& p : kKeysyms)
    if (p.keysym == keysym) return p.vk;
  return 0;
}

int32_t evdevToVk(uint32_t code) { return code < kEvdev.size() ? kEvdev[code] : 0; }

}  // namespace odrix::x11
