// The URW font files (Debian package fonts-urw-base35) that the font sheet and the title
// pictures are set in; generating those needs them installed.
#pragma once

inline constexpr const char* kScriptFontFile = "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf";
inline constexpr const char* kRomanFontFile = "/usr/share/fonts/opentype/urw-base35/P052-Bold.otf";
inline constexpr const char* kItalicFontFile = "/usr/share/fonts/opentype/urw-base35/P052-Italic.otf";
inline constexpr const char* kFontFiles[] = {kScriptFontFile, kRomanFontFile, kItalicFontFile};
