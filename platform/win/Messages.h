// The platform's Messages unit: message numbers, notification codes and the
// message records that window procedures of controls crack messages with.
#pragma once

#include "platform/win/WinTypes.h"

// clang-format off
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_WININICHANGE = 0x001A;
// Same number as WM_WININICHANGE, so a switch can name just one of the two; the second case label
// would not compile.
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_DEVMODECHANGE = 0x001B;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_QUEUESYNC = 0x0023;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_PAINTICON = 0x0026;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_SPOOLERSTATUS = 0x002A;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_SETHOTKEY = 0x0032;
constexpr UINT WM_GETHOTKEY = 0x0033;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_GETOBJECT = 0x003D;
constexpr UINT WM_COMPACTING = 0x0041;
constexpr UINT WM_COMMNOTIFY = 0x0044;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_POWER = 0x0048;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_CANCELJOURNAL = 0x004B;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INPUTLANGCHANGEREQUEST = 0x0050;
constexpr UINT WM_INPUTLANGCHANGE = 0x0051;
constexpr UINT WM_TCARD = 0x0052;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_USERCHANGED = 0x0054;
constexpr UINT WM_NOTIFYFORMAT = 0x0055;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
// These go in WParam of WM_SETICON and WM_GETICON to pick the icon; ICON_SMALL2 has a meaning for
// WM_GETICON alone.
constexpr WPARAM ICON_SMALL = 0, ICON_BIG = 1, ICON_SMALL2 = 2;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
// The non-client mouse numbers run in the same order as the client ones and lie 0x160 below them:
// 0x00A1 + 0x160 = 0x0201, WM_LBUTTONDOWN. This holds from the move message through the middle
// double click.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
// A range bound rather than a message of its own: it shares its number with WM_KEYDOWN and pairs
// with WM_KEYLAST for tests such as first <= Msg <= last.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
// Inclusive upper bound of the key range. WM_UNICHAR, at 0x0109, lies just past it, so a range
// test with this bound does not catch that message.
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_UNICHAR = 0x0109;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
// Bound of the IME composition range, equal to WM_IME_COMPOSITION; the two cannot both be case
// labels in one switch.
constexpr UINT WM_IME_KEYLAST = 0x010F;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_MENURBUTTONUP = 0x0122;
constexpr UINT WM_MENUDRAG = 0x0123;
constexpr UINT WM_MENUGETOBJECT = 0x0124;
constexpr UINT WM_UNINITMENUPOPUP = 0x0125;
constexpr UINT WM_MENUCOMMAND = 0x0126;
constexpr UINT WM_CHANGEUISTATE = 0x0127;
constexpr UINT WM_UPDATEUISTATE = 0x0128;
constexpr UINT WM_QUERYUISTATE = 0x0129;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Lower bound of the client mouse range and the same number as WM_MOUSEMOVE. The range ends at
// WM_MOUSELAST, so WM_PARENTNOTIFY at 0x0210 stays outside it.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
// Down, up and double click follow each other for the left, right and middle button, so the same
// event of the next button is 3 higher: 0x0201, 0x0204, 0x0207.
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// Inside the mouse range, but its LParam holds screen coordinates where the button and move
// messages hold client ones, so a shared handler must convert before hit testing.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
// Inclusive upper bound, equal to WM_MOUSEHWHEEL. The numbers 0x020B to 0x020D have no name here
// but still pass a range test.
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_NEXTMENU = 0x0213;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;
// The MDI numbers are not contiguous: they jump from 0x0229 to 0x0230, and the size/move loop and
// file drop messages sit between this one and WM_MDIREFRESHMENU. Test them by name rather than by
// range.
constexpr UINT WM_MDISETMENU = 0x0230;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_MDIREFRESHMENU = 0x0234;
constexpr UINT WM_IME_SETCONTEXT = 0x0281;
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr UINT WM_IME_CONTROL = 0x0283;
constexpr UINT WM_IME_COMPOSITIONFULL = 0x0284;
constexpr UINT WM_IME_SELECT = 0x0285;
constexpr UINT WM_IME_CHAR = 0x0286;
constexpr UINT WM_IME_REQUEST = 0x0288;
constexpr UINT WM_IME_KEYDOWN = 0x0290;
constexpr UINT WM_IME_KEYUP = 0x0291;
// Hover and leave interleave by area: the client pair is odd (0x02A1, 0x02A3) and the non-client
// pair even (0x02A0, 0x02A2). Like WM_MOUSELEAVE, hover is delivered after tracking has been
// requested, and each request yields it once.
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_NCMOUSEHOVER = 0x02A0;
constexpr UINT WM_NCMOUSELEAVE = 0x02A2;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_RENDERFORMAT = 0x0305;
constexpr UINT WM_RENDERALLFORMATS = 0x0306;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
constexpr UINT WM_PAINTCLIPBOARD = 0x0309;
constexpr UINT WM_VSCROLLCLIPBOARD = 0x030A;
constexpr UINT WM_SIZECLIPBOARD = 0x030B;
constexpr UINT WM_ASKCBFORMATNAME = 0x030C;
constexpr UINT WM_CHANGECBCHAIN = 0x030D;
constexpr UINT WM_HSCROLLCLIPBOARD = 0x030E;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTEISCHANGING = 0x0310;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr UINT WM_APPCOMMAND = 0x0319;
constexpr UINT WM_THEMECHANGED = 0x031A;
// The three FIRST/LAST pairs from here are inclusive and adjoin without a gap: 0x0358 to 0x035F,
// 0x0360 to 0x037F, 0x0380 to 0x038F.
constexpr UINT WM_HANDHELDFIRST = 0x0358;
constexpr UINT WM_HANDHELDLAST = 0x035F;
constexpr UINT WM_AFXFIRST = 0x0360;
constexpr UINT WM_AFXLAST = 0x037F;
constexpr UINT WM_PENWINFIRST = 0x0380;
constexpr UINT WM_PENWINLAST = 0x038F;
// Numbers from here up to WM_APP are private to a window class, so the same value can mean
// different things to different controls. The rich edit and status bar messages below are offsets
// from it, and must be sent to a window of the matching kind.
constexpr UINT WM_USER = 0x0400;
// An application's own messages start here, but the class library's CM_ and CN_ numbers begin at
// 0xB000, inside the same area. Keep new application messages below CM_BASE or they will be taken
// for component messages.
constexpr UINT WM_APP = 0x8000;

// Edit control messages.
constexpr UINT EM_GETSEL = 0x00B0;
// WParam is the start and LParam the end of the selection; 0 and -1 select the whole text, so the
// end must be read as a signed value.
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SETRECT = 0x00B3;
// Sets the same rectangle as EM_SETRECT but without redrawing the control, which leaves the
// repaint to the sender.
constexpr UINT EM_SETRECTNP = 0x00B4;
constexpr UINT EM_SCROLL = 0x00B5;
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
// Turns a line number into the index of its first character; a line number of -1 stands for the
// line with the caret.
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_SETHANDLE = 0x00BC;
constexpr UINT EM_GETHANDLE = 0x00BD;
constexpr UINT EM_GETTHUMB = 0x00BE;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_GETLINE = 0x00C4;
constexpr UINT EM_LIMITTEXT = 0x00C5;
// An alias of EM_LIMITTEXT, so one case label serves both names.
constexpr UINT EM_SETLIMITTEXT = 0x00C5;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_FMTLINES = 0x00C8;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_SETTABSTOPS = 0x00CB;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_SETWORDBREAKPROC = 0x00D0;
constexpr UINT EM_GETWORDBREAKPROC = 0x00D1;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_SETMARGINS = 0x00D3;
constexpr UINT EM_GETMARGINS = 0x00D4;
// EM_SETMARGINS: which margins the LParam sets, and "the font's own" margin (a
// margin of 0 here, since our fonts carry no margin of their own).
constexpr WPARAM EC_LEFTMARGIN = 0x0001;
// A flag that combines with EC_LEFTMARGIN. The left margin travels in the low word of LParam and
// the right one in the high word: WParam 3 with LParam 0x00050003 sets left to 3 and right to 5.
constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
// Fills one whole word of LParam, so each margin is compared with it after the words are split;
// comparing the full LParam would miss a request for one side.
constexpr WORD EC_USEFONTINFO = 0xFFFF;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EM_POSFROMCHAR = 0x00D6;
constexpr UINT EM_CHARFROMPOS = 0x00D7;
constexpr UINT EM_SETIMESTATUS = 0x00D8;
constexpr UINT EM_GETIMESTATUS = 0x00D9;

// Rich edit messages the memo answers as well.
constexpr UINT EM_EXGETSEL = WM_USER + 52;
// Carries the character index in LParam, while EM_LINEFROMCHAR carries it in WParam; a handler
// serving both must pick the right parameter.
constexpr UINT EM_EXLINEFROMCHAR = WM_USER + 54;
constexpr UINT EM_EXSETSEL = WM_USER + 55;
constexpr UINT EM_REDO = WM_USER + 84;
constexpr UINT EM_CANREDO = WM_USER + 85;
// EM_EXGETSEL/EM_EXSETSEL carry a pointer to this in LParam.
struct CHARRANGE {
  // The range runs from cpMin up to but not including cpMax, so 2 and 5 cover three characters and
  // equal values are a bare caret, as in the default. The pair 0 and -1 stands for the whole text,
  // so do not compute a length before handling it.
  LONG cpMin = 0, cpMax = 0;
};
// Edit control styles.
constexpr DWORD ES_LEFT = 0x0000;
// The two low bits hold one alignment choice. ES_LEFT is 0 and cannot be found with a bit test:
// mask with ES_CENTER | ES_RIGHT and compare the result.
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_OEMCONVERT = 0x0400;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;
// List box and combo box messages and notifications.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_SELITEMRANGEEX = 0x0183;
constexpr UINT LB_RESETCONTENT = 0x0184;
// For multiple-selection lists: WParam is the new state and LParam the item, with -1 meaning every
// item. LB_SETCURSEL does the job for single-selection lists.
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_DIR = 0x018D;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_SETTABSTOPS = 0x0192;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;
constexpr UINT LB_ADDFILE = 0x0196;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SELITEMRANGE = 0x019B;
constexpr UINT LB_SETANCHORINDEX = 0x019C;
constexpr UINT LB_GETANCHORINDEX = 0x019D;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr UINT LB_SETLOCALE = 0x01A5;
constexpr UINT LB_GETLOCALE = 0x01A6;
constexpr UINT LB_SETCOUNT = 0x01A7;
constexpr UINT LB_INITSTORAGE = 0x01A8;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
// List box notifications arrive in the high word of WM_COMMAND's WParam. They overlap the CBN_
// codes without matching them: 4 is focus gained here but focus lost for a combo box, so settle
// the kind of control before reading the code.
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT LBN_SELCANCEL = 3;
constexpr UINT LBN_SETFOCUS = 4;
constexpr UINT LBN_KILLFOCUS = 5;
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_DIR = 0x0145;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_SETEXTENDEDUI = 0x0155;
constexpr UINT CB_GETEXTENDEDUI = 0x0156;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_EDITUPDATE = 6;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;
// Tells that the user accepted a choice in the list, while CBN_SELENDCANCEL tells that the choice
// is to be dropped; CBN_CLOSEUP by itself does not tell these cases apart.
constexpr UINT CBN_SELENDOK = 9;
constexpr UINT CBN_SELENDCANCEL = 10;
constexpr int LB_OKAY = 0;
// Error results are negative and LB_OKAY equals the valid index 0. Test a returned index for being
// below zero, never for being nonzero.
constexpr int LB_ERR = -1;
constexpr int LB_ERRSPACE = -2;
constexpr int CB_OKAY = 0;
constexpr int CB_ERR = -1;
// Out of memory rather than a bad index. Code that compares just with CB_ERR lets this value
// through as if it were an index.
constexpr int CB_ERRSPACE = -2;
// Status bar messages.
constexpr UINT SB_SETTEXTW = WM_USER + 11;
// The SB_ prefix covers three unrelated groups: these status bar messages, the scroll codes and
// the bar identifiers. Only the messages are offsets from WM_USER; this one is 0x040D.
constexpr UINT SB_GETTEXTW = WM_USER + 13;
constexpr UINT SB_GETTEXTLENGTHW = WM_USER + 12;
constexpr UINT SB_SETPARTS = WM_USER + 4;
constexpr UINT SB_GETPARTS = WM_USER + 6;
constexpr UINT SB_GETBORDERS = WM_USER + 7;
constexpr UINT SB_SETMINHEIGHT = WM_USER + 8;
constexpr UINT SB_SIMPLE = WM_USER + 9;
constexpr UINT SB_GETRECT = WM_USER + 10;

// Scroll bar codes (WM_HSCROLL/WM_VSCROLL low word) and bar identifiers.
constexpr UINT SB_LINEUP = 0;
// The vertical and horizontal names share values pair by pair, so one switch can serve WM_VSCROLL
// and WM_HSCROLL but can name just one of each pair.
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
// This code and SB_THUMBTRACK bring a position in the high word of WParam; with the other codes
// that word is not a position. Tracking repeats during a drag, and this code comes when the thumb
// is let go.
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_RIGHT = 7;
// Marks the end of a scroll action and asks for no movement, so a handler should not fall through
// to a step or page here.
constexpr UINT SB_ENDSCROLL = 8;
// Bar identifiers are a separate set from the codes above even where the numbers agree: 0 is
// SB_LINEUP as a code and the horizontal bar here.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
// A plain value and not a bit mask: SB_HORZ | SB_VERT gives 1, not 3, so both bars need an
// explicit comparison.
constexpr int SB_BOTH = 3;
// Scroll bar control messages.
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
// Numbered after SBM_ENABLE_ARROWS although listed beside SBM_SETRANGE. It sets the same range and
// also redraws the bar.
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// Button, list box and combo box control messages that controls forward.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BM_GETIMAGE = 0x00F6;
constexpr UINT BM_SETIMAGE = 0x00F7;
// Zero is also the high word of a menu choice in WM_COMMAND. LParam tells them apart, being 0 for
// a menu and the control's handle for a button.
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_PAINT = 1;
constexpr UINT BN_DOUBLECLICKED = 5;
constexpr UINT BN_SETFOCUS = 6;
constexpr UINT BN_KILLFOCUS = 7;
// Edit notifications are multiples of 0x0100 or close above one, so they do not collide with the
// small BN_, LBN_ and CBN_ codes.
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
// Despite its higher number it precedes EN_CHANGE: it comes before the altered text is displayed,
// EN_CHANGE after.
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_ERRSPACE = 0x0500;
constexpr UINT EN_MAXTEXT = 0x0501;
constexpr UINT EN_HSCROLL = 0x0601;
constexpr UINT EN_VSCROLL = 0x0602;

// Hit-test results of WM_NCHITTEST.
constexpr int HTERROR = -2;
// Negative, so the hit-test result must be kept in a signed type; read as an unsigned word it
// would become 65535. It passes the hit on to the windows below that belong to the same thread.
constexpr int HTTRANSPARENT = -1;
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTGROWBOX = 4;
// Another name for HTGROWBOX. HTREDUCE and HTZOOM repeat the minimize and maximize button codes in
// the same way, so use one name of each pair in a switch.
constexpr int HTSIZE = 4;
constexpr int HTMENU = 5;
constexpr int HTHSCROLL = 6;
constexpr int HTVSCROLL = 7;
constexpr int HTMINBUTTON = 8;
constexpr int HTREDUCE = 8;
constexpr int HTMAXBUTTON = 9;
constexpr int HTZOOM = 9;
// The eight sizing edges and corners run without a gap from here to HTBOTTOMRIGHT, so 10 <= Hit <=
// 17 recognizes a resize border.
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;
constexpr int HTBORDER = 18;
constexpr int HTOBJECT = 19;
constexpr int HTCLOSE = 20;
constexpr int HTHELP = 21;

// WM_SIZE types, WM_ACTIVATE states, WM_MOUSEACTIVATE results, key/mouse flags.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;
constexpr UINT SIZE_MAXSHOW = 3;
constexpr UINT SIZE_MAXHIDE = 4;
// The state is the low word of WParam, as the high word tells whether the window is minimized.
// Comparing the whole WParam with 0 would misread the deactivation of a minimized window.
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;
constexpr UINT WA_CLICKACTIVE = 2;
constexpr UINT MA_ACTIVATE = 1;
// The EAT variants also discard the mouse message that caused the activation, so the control under
// the pointer never sees that click.
constexpr UINT MA_ACTIVATEANDEAT = 2;
constexpr UINT MA_NOACTIVATE = 3;
constexpr UINT MA_NOACTIVATEANDEAT = 4;
// Independent bits that can be set together: 0x0009 is the left button with Ctrl held. Test them
// with a mask, not with equality.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;
constexpr UINT MK_XBUTTON1 = 0x0020;
constexpr UINT MK_XBUTTON2 = 0x0040;
// One notch of a wheel. Finer wheels send parts of it, so keep the remainder: three deltas of 40
// make one step, whereas dividing each by 120 gives 0 three times.
constexpr UINT WHEEL_DELTA = 120;

// WM_GETDLGCODE results.
constexpr UINT DLGC_WANTARROWS = 0x0001;
// The DLGC_ values are bits to be joined in one answer: a control wanting arrows and Tab returns
// 0x0003, and whatever it does not claim stays with dialog navigation.
constexpr UINT DLGC_WANTTAB = 0x0002;
constexpr UINT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so the answer cannot distinguish the two requests.
constexpr UINT DLGC_WANTMESSAGE = 0x0004;
constexpr UINT DLGC_HASSETSEL = 0x0008;
constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr UINT DLGC_RADIOBUTTON = 0x0040;
constexpr UINT DLGC_WANTCHARS = 0x0080;
constexpr UINT DLGC_STATIC = 0x0100;
constexpr UINT DLGC_BUTTON = 0x2000;

// WM_SYSCOMMAND codes.
constexpr UINT SC_SIZE = 0xF000;
// The low four bits of a WM_SYSCOMMAND WParam are used by the system, so mask with 0xFFF0 before
// comparing: 0xF012 becomes 0xF010, this code.
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_NEXTWINDOW = 0xF040;
constexpr UINT SC_PREVWINDOW = 0xF050;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_VSCROLL = 0xF070;
constexpr UINT SC_HSCROLL = 0xF080;
constexpr UINT SC_MOUSEMENU = 0xF090;
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_RESTORE = 0xF120;
constexpr UINT SC_TASKLIST = 0xF130;
constexpr UINT SC_SCREENSAVE = 0xF140;
constexpr UINT SC_HOTKEY = 0xF150;
constexpr UINT SC_DEFAULT = 0xF160;
constexpr UINT SC_CONTEXTHELP = 0xF180;

// The class library's own messages: component messages (CM_) sent between controls
// and notifications reflected back to the child control (CN_ = the window message
// plus CN_BASE).
constexpr UINT CM_BASE = 0xB000;
// Component messages are numbered by their offset from CM_BASE and currently end at 0xB044 (offset
// 68). New ones need an unused offset and must stay below CN_BASE.
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_WININICHANGE = CM_BASE + 37;
constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_GETDATALINK = CM_BASE + 45;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_DRAG = CM_BASE + 47;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_CHANGED = CM_BASE + 55;
constexpr UINT CM_DOCKCLIENT = CM_BASE + 56;
constexpr UINT CM_UNDOCKCLIENT = CM_BASE + 57;
constexpr UINT CM_FLOAT = CM_BASE + 58;
constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr UINT CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
constexpr UINT CM_ACTIONUPDATE = CM_BASE + 63;
constexpr UINT CM_ACTIONEXECUTE = CM_BASE + 64;
constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
constexpr UINT CM_DOCKNOTIFICATION = CM_BASE + 66;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
constexpr UINT CM_ISSHORTCUT = CM_BASE + 68;
// Adding this base keeps a reflected message distinct from the original, so a control can tell its
// own WM_COMMAND (0x0111) from one its parent sent back (0xBD11). Registered messages begin at
// 0xC000, so only numbers up to 0x03FF can be reflected this way.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_CHARTOITEM = CN_BASE + WM_CHARTOITEM;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_COMPAREITEM = CN_BASE + WM_COMPAREITEM;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_DELETEITEM = CN_BASE + WM_DELETEITEM;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr UINT CN_PARENTNOTIFY = CN_BASE + WM_PARENTNOTIFY;
constexpr UINT CN_VKEYTOITEM = CN_BASE + WM_VKEYTOITEM;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
// Key messages have reflected forms too, which lets a control see a key under a separate number
// (0xBD00) from the ordinary WM_KEYDOWN.
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
// clang-format on

// Message records: typed views of a TMessage for handlers that crack parameters.
// Each is built from the TMessage and writes its Result back through Msg.
struct TWMMouse {
  // A reference and not a copy: changes reach the caller's message, and the view must not outlive
  // it. The reference member also makes the view impossible to reassign.
  TMessage& Msg;
  explicit TWMMouse(TMessage& M) : Msg(M) {}
  WPARAM Keys() const { return Msg.WParam; }
  // The coordinates are signed 16-bit halves, needed for points left of or above the origin:
  // LParam 0xFFFB000A gives x = 10 and y = -5. Plain LOWORD and HIWORD would turn -5 into 65531.
  int XPos() const { return GET_X_LPARAM(Msg.LParam); }
  int YPos() const { return GET_Y_LPARAM(Msg.LParam); }
  TPoint Pos() const { return {XPos(), YPos()}; }
  // The narrowing loses nothing, since both coordinates were 16 bits wide in LParam to begin with.
  TSmallPoint SmallPos() const { return {SmallInt(XPos()), SmallInt(YPos())}; }
};
// Serves key and character messages alike; whether CharCode is a virtual key or a character
// depends on the message number, which the view does not check.
struct TWMKey {
  TMessage& Msg;
  explicit TWMKey(TMessage& M) : Msg(M) {}
  Word CharCode() const { return LOWORD(Msg.WParam); }
  // Replaces the whole of WParam, so bits above the low word are cleared. Code that reads the same
  // TMessage afterwards sees the new character.
  void SetCharCode(Word C) { Msg.WParam = C; }
  // Packed bits rather than a number: the low word is the repeat count, and bit 30 is set if the
  // key was already down, which separates auto-repeat from a first press.
  LPARAM KeyData() const { return Msg.LParam; }
};
struct TWMMouseWheel {
  TMessage& Msg;
  explicit TWMMouseWheel(TMessage& M) : Msg(M) {}
  // Only the low word holds the MK_ flags here, because the high word is the wheel delta; TWMMouse
  // can return its WParam whole.
  Word Keys() const { return LOWORD(Msg.WParam); }
  // The cast restores the sign: WParam 0xFF880008 has the high word 65416, which becomes -120, one
  // notch towards the user with Ctrl held.
  SmallInt WheelDelta() const { return static_cast<SmallInt>(HIWORD(Msg.WParam)); }
  // Screen coordinates, as in TWMNCHitTest, whereas the points of ordinary client mouse messages
  // are relative to the client area.
  int XPos() const { return GET_X_LPARAM(Msg.LParam); }
  int YPos() const { return GET_Y_LPARAM(Msg.LParam); }
};
struct TWMScroll {
  TMessage& Msg;
  explicit TWMScroll(TMessage& M) : Msg(M) {}
  Word ScrollCode() const { return LOWORD(Msg.WParam); }
  // Meaningful for the two thumb codes. Just 16 signed bits are carried, so a position of 40000
  // would read as -25536; longer ranges need the position from the scroll bar itself.
  SmallInt Pos() const { return static_cast<SmallInt>(HIWORD(Msg.WParam)); }
  // LParam carries a handle id, not a pointer, and has to be mapped back to a handle. It is 0 when
  // the message comes from a window's own scroll bar instead of a control.
  HWND ScrollBar() const { return HandleFromId<HWND>(static_cast<std::uintptr_t>(Msg.LParam)); }
};
struct TWMSize {
  TMessage& Msg;
  explicit TWMSize(TMessage& M) : Msg(M) {}
  WPARAM SizeType() const { return Msg.WParam; }
  // Sizes are unsigned, unlike the coordinates in the other records, and describe the client area.
  // Both are 0 for a minimized window, so layout code must allow for that or check SizeType first.
  Word Width() const { return Msg.LParamLo(); }
  Word Height() const { return Msg.LParamHi(); }
};
// The point is in screen coordinates and must be converted before it is compared with client
// positions. The handler's answer is one of the HT codes.
struct TWMNCHitTest {
  TMessage& Msg;
  explicit TWMNCHitTest(TMessage& M) : Msg(M) {}
  int XPos() const { return GET_X_LPARAM(Msg.LParam); }
  int YPos() const { return GET_Y_LPARAM(Msg.LParam); }
};

// WM_WINDOWPOSCHANGING/CHANGED carry a pointer to this in LParam; WM_GETMINMAXINFO
// a MINMAXINFO; WM_NCCALCSIZE an NCCALCSIZE_PARAMS (or a RECT when WParam is 0).
struct WINDOWPOS {
  HWND hwnd = nullptr;
  // Either a window to be placed behind or one of the special HWND_ values, so it must not be used
  // as a real window without a check. It is ignored when flags contain SWP_NOZORDER.
  HWND hwndInsertAfter = nullptr;
  // The position counts only without SWP_NOMOVE in flags and the size only without SWP_NOSIZE.
  // During WM_WINDOWPOSCHANGING a handler may edit these fields to alter the pending change;
  // WM_WINDOWPOSCHANGED reports one already made.
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};
using TWindowPos = WINDOWPOS;
struct MINMAXINFO {
  // The structure arrives filled with defaults, so a handler overwrites just the limits it cares
  // about. The track sizes bound what a user can drag to, while ptMaxSize and ptMaxPosition apply
  // to the maximized state.
  TPoint ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};
struct NCCALCSIZE_PARAMS {
  // On entry the first rectangle is the proposed window, the second the old window and the third
  // the old client area. The handler shrinks the first one in place to make it the new client
  // area.
  TRect rgrc[3];
  WINDOWPOS* lppos = nullptr;
};
struct CREATESTRUCTW {
  // The creator's own pointer, passed through untouched; the receiver must know its real type,
  // since nothing here records it.
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  // Height comes before width and y before x, the reverse of WINDOWPOS. Positional initialization
  // in the usual x, y, cx, cy order would swap them silently, so assign by name.
  int cy = 0, cx = 0, y = 0, x = 0;
  // Signed, unlike dwExStyle: a style with the top bit set, such as WS_POPUP, is negative here.
  // Test bits with a mask instead of comparing magnitudes.
  LONG style = 0;
  const Char* lpszName = nullptr;
  // A raw pointer that the record does not own. It may also hold a class atom instead of text, so
  // it cannot be read as a string without a check.
  const Char* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};
using CREATESTRUCT = CREATESTRUCTW;
