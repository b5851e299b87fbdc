// What the usage text must say, for the tests of the command line and of the start.
#pragma once
#include <string>

namespace chat3 {

// The usage text as UTF-8: thirteen lines, each after CR LF.
inline const std::string USAGE =
    "\r\n/I n　　　　　初期化 n はポート番号 1～2"
    "\r\n/E ﾊﾟｽ名　　　環境ファイル(CHAT.ENV)パス指定"
    "\r\n/C　　　　　　カラー表示切り換え"
    "\r\n/M　　　　　　モノクロ表示切り換え"
    "\r\n/K1 　　　　　ＦＥＰコントロール可"
    "\r\n/K0 　　　　　同・抑止"
    "\r\n/A1 　　　　　A～T でウインド項目選択可"
    "\r\n/A0 　　　　　同・抑止"
    "\r\n/T3 　　　　　経過時間表示、時刻記録"
    "\r\n/T2 　　　　　経過時間表示"
    "\r\n/T1 　　　　　時刻記録"
    "\r\n/T0 　　　　　どちらもしない"
    "\r\n/B0 　　　　　バックログ行数(最大799)"
    "\r\n";

}  // namespace chat3
