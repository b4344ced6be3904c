"""The ANSI code pages the check kit proves the launcher in, one row each:
what a manifest's <activeCodePage> names to get it, how the reference reading
steps its characters (expected_parameters), Python's codec for its bytes, a
game folder named in its script, and words of its own characters for the
lines. In the double-byte code pages the words hold characters whose trail
byte equals an ASCII byte (\\, |, @, [ or a letter); in UTF-8, characters of
two, three and four bytes.

make_kit.py writes the kit's cases and manifests from it; the runs that use
them are in runs.py.
"""


class CodePage:
    def __init__(self, number, manifest, stepping, codec, folder, words):
        self.number = number
        self.manifest = manifest
        self.stepping = stepping
        self.codec = codec
        self.folder = folder
        self.words = words

    def encode(self, text):
        return text.encode(self.codec)


CODE_PAGES = [
    CodePage(1252, "en-US", "single-byte", "cp1252", "Jeux Café Über",
             ["Café", "Über", "naïve", "€uro", "Œuvre"]),
    CodePage(1250, "pl-PL", "single-byte", "cp1250", "Gry Łódź Żółć",
             ["Łódź", "źdźbło", "Żółć", "Čeština", "ŚĆ"]),
    CodePage(1251, "ru-RU", "single-byte", "cp1251", "Игры Ёжик",
             ["Игры", "Ёжик", "Щука", "Љубав", "Ўзбек"]),
    # ソ 0x83 0x5C, 表 0x95 0x5C, 十 0x8F 0x5C, ポ 0x83 0x7C.
    CodePage(932, "ja-JP", "cp932", "cp932", "ゲーム 表示",
             ["ソフト", "表示", "十能", "ポ", "ｿﾌﾄ"]),
    # 乗 0x81 0x5C, 亅 0x81 0x7C, 丂 0x81 0x40, 乕 0x81 0x5B.
    CodePage(936, "zh-CN", "cp936", "cp936", "游戏 乗亅",
             ["游戏", "乗", "亅丂", "乕", "中文"]),
    # UHC's added syllables have letters for trail bytes: 갂 0x81 0x41, 똠
    # 0x8C 0x63, 햏 0xC1 0x64. No trail byte of 949 is \, |, @ or [.
    CodePage(949, "ko-KR", "cp949", "cp949", "게임 폴더 똠",
             ["게임", "갂", "똠햏", "한국어", "폴더"]),
    # 許 0xB3 0x5C, 功 0xA5 0x5C, 四 0xA5 0x7C, 一 0xA4 0x40, 久 0xA4 0x5B.
    CodePage(950, "zh-TW", "cp950", "cp950", "遊戲 許功蓋",
             ["許功蓋", "遊戲", "四", "一久", "中文"]),
    # Ł two bytes, 日本 three each, 🎮 four.
    CodePage(65001, "UTF-8", "utf-8", "utf-8", "Łódź 日本 🎮",
             ["Łódź", "日本語", "🎮", "한국", "Ωμέγα"]),
]

BY_NUMBER = {page.number: page for page in CODE_PAGES}
