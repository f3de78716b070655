#pragma once
// The main application's configuration and text record: every user-visible text, the interface
// font and a few operating values, read once at start from Vantor_dm.ini beside the executable,
// plus the switches and the inspection plan of the mode files Service.ini, Factory.ini and QC.ini.
//
// Texts are UTF-8, whatever the file's own encoding (UTF-8 or Shift-JIS). Every field is named
// after its ini key and starts out holding the built-in (Japanese) default, so a missing file,
// section or key, or a malformed number, leaves that default in place.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/ProfileFile.h"

namespace deskmate::settings {

struct AppConfig {
    // [General]
    std::string Mode_Font = "ＭＳ ゴシック";
    std::uint8_t Mode_Font_Size = 9;
    std::uint8_t Mode_Font_Charset = 128;
    std::int32_t CaptureWait = 500;
    // Which shipped help pages open (a folder under share/deskmate/help): the language of these
    // texts.
    std::string HelpLanguage = "JPN";

    // [MenuText]
    std::string MenuFile = "ファイル(&F)";
    std::string SubMenuOverWrite = "上書き保存(&S)";
    std::string SubMenuSave = "名前をつけて保存(&A)";
    std::string SubMenuPrint = "印刷(&P)";
    // The R-35's pages 1 to 4 in one run (image window's menu and the panel's menu).
    std::string SubMenuScanAllPages = "全ページをスキャン(&L)";

    // [DialogCaption]
    std::string SpBtCloseHint = "終了";
    std::string SpBtMinimumHint = "最小化";
    std::string SpBtHelpHint = "ヘルプ";
    std::string SpBtColorScanHint = "カラースキャン";
    std::string SpBtMonoScanHint = "モノクロスキャン";
    std::string SpBtFeedHint = "フィード";
    std::string SpBtSetting = "設定";
    std::string SpBtCtrlPanelHint = "操作パネル";
    std::string HintMark = "マーク";
    // The image window's page strip during and after an all-pages run.
    std::string HintScanAllPagesR35 = "R-35 だけの機能です";
    std::string HintPagePrev = "前のページ";
    std::string HintPageNext = "次のページ";
    std::string LabelPageOf = "ページ %1 (%2/%3)";
    std::string LabelScanningPage = "ページ %1 をスキャン中 (%2/%3)";
    std::string ButtonStopPages = "中止";
    std::string PopList1Caption = "表示";
    std::string PopList2Caption = "終了";
    std::string PopList3Caption = "設定";
    std::string FormSettingsCaption = "設定";
    std::string TabSettingCaption = "機器設定";
    std::string GrBxOutputCaption = "出力設定";
    std::string GrBxPrintCaption = "印刷設定";
    std::string GrBxDateTimeCaption = "日付時刻設定";
    std::string RadioColorCaption = "カラーモード";
    std::string RadioColorItem1 = "モノクロ";
    std::string RadioColorItem2 = "カラー";
    std::string RadioDensityCaption = "濃度";
    std::string RadioDensityItem1 = "標準";
    std::string RadioDensityItem2 = "濃く";
    std::string RadioMarginCaption = "綴じ代設定";
    std::string RadioMarginItem1 = "なし";
    std::string RadioMarginItem2 = "あり";
    std::string RadioPaperSizeCaption = "用紙サイズ";
    std::string RadioPaperSizeItem1 = "A4";
    std::string RadioPaperSizeItem2 = "レター";
    std::string RadioTimeStampCaption = "日付時刻スタンプ";
    std::string RadioTimeStampItem1 = "あり";
    std::string RadioTimeStampItem2 = "なし";
    std::string RadioCompModeCaption = "比率設定";
    std::string RadioCompModeItem1 = "板面のイメージ通り";
    std::string RadioCompModeItem2 = "用紙サイズに合わせる";
    std::string RadioTSTypeCaption = "日付スタンプ形式";
    std::string RadioTSTypeItem1 = "YYYY/M/D";
    std::string RadioTSTypeItem2 = "DD-MMM-YYYY";
    std::string RadioTSTypeItem3 = "MMM-DD-YYYY";
    std::string RadioOrientationCaption = "設置";
    std::string RadioOrientationItem1 = "横設置";
    std::string RadioOrientationItem2 = "縦設置";
    std::string RadioFileTypeCaption = "画像形式";
    std::string RadioFileTypeItem1 = "JPEG";
    std::string RadioFileTypeItem2 = "PNG";
    std::string RadioFileTypeItem3 = "PDF";
    std::string RadioHeaderFooterCaption = "ヘッダー/フッター";
    std::string RadioCheckEraseCaption = "消し忘れ防止";
    std::string RadioResolutionCaption = "解像度";
    std::string RadioResolutionItem1 = "標準";
    std::string RadioResolutionItem2 = "高解像度";
    std::string GrBxDataCaption = "データ設定";
    std::string RadioNoColorCaption = "カラーモード禁止";
    std::string RadioNoColorItem1 = "無効";
    std::string RadioNoColorItem2 = "有効";
    std::string ButtonGetNowCaption = "現在時刻の読み込み";
    std::string ButtonInitValueCaption = "初期値に戻す";
    std::string ButtonSettingCaption = "設定";
    std::string ButtonCloseCaption = "閉じる";
    std::string TabFirmUpdateCaption = "本体アップデート";
    std::string LabeFirmTitleCaption = "本体プログラムバージョン";
    std::string LabelIPLTitleCaption = "IPLバージョン";
    std::string btFileOpenCaption = "ファイルを開く";
    std::string btUpdateCaption = "更新";
    std::string ButtonNewHFCaption = "新規";
    std::string ButtonEditHFCaption = "編集";
    std::string ButtonOpenHFDCaption = "開く";
    std::string ButtonTransHFDCaption = "転送";
    std::string TabSecurityCaption = "セキュリティ";
    std::string LabelAnnounce1Caption =
        "N-6　セキュリティ　ソフトを使用することにより、お使いの機器に下記、";
    std::string LabelAnnounce2Caption = "有効、無効の制限をかけることが出来ます。";
    std::string LabelEnableCaption = "有効";
    std::string LabelDisableCaption = "無効";
    std::string LabelUSBCaption = "USBメモリ";
    std::string LabelPCCaption = "PC接続";
    std::string LabelReprintCaption = "追加印刷";
    std::string BtSecuritySetCaption = "設定";
    std::string BtSecuritySaveCaption = "保存";
    std::string LabelDriveCaption = "保存先";
    std::string LabelPasswordCaption = "パスワード";
    std::string TabCapSettingCaption = "キャプチャ設定";
    std::string GroupMonitorSelecct = "プロジェクタモニター選択";
    std::string GroupPosColorSelect = "位置検出指定色選択";
    std::string ComboColor1 = "指定色なし";
    std::string ComboColor2 = "赤";
    std::string ComboColor3 = "緑";
    std::string ComboColor4 = "青";
    std::string ComboColor5 = "黒";
    std::string ComboDisplay1 = "ディスプレイ１";
    std::string ComboDisplay2 = "ディスプレイ２";
    std::string ComboDisplay3 = "ディスプレイ３";
    std::string ComboDisplay4 = "ディスプレイ４";
    std::string ComboDisplay5 = "ディスプレイ５";
    std::string ButtonOK = "ＯＫ";
    std::string FrameDisplay = "合成画像表示";
    std::string HintSave = "保存";
    std::string HintAspect = "アスペクト変更";
    std::string HintActualSize = "全画面表示";
    std::string FrameGetImage = "投影画像合成";
    std::string LabelProjectorUse = "合成しますか？";
    std::string ButtonYes = "はい(&Y)";
    std::string ButtonNo = "いいえ(&N)";
    std::string HintYes = "投影画像とシート面の取り込み";
    std::string HintNo = "シート面のみの取り込み";
    std::string FormProgressCaption = "PDFファイル作成中...";
    std::string btCancelCaption = "キャンセル";
    std::string FormModelSelect = "機種選択";
    std::string LabelV8 = "Ideawall";
    std::string LabelR30 = "Lumaslate";
    std::string LabelT30 = "Snapslate";
    std::string LabelCtrlPanelCaption = "操作パネル";
    std::string SpBtPrintHint = "印刷";
    std::string SpBtColorHint = "カラー";
    std::string SpBtDensHint = "濃度";
    std::string SpBtStopHint = "停止";
    std::string LabelPrintCaption = "印刷";
    std::string LabelColorCaption = "カラー";
    std::string LabelDensCaption = "濃く";
    std::string LabelStopCaption = "停止";
    std::string LabelFeedCaption = "フィード";
    std::string SpBtPagePrevHint = "戻し";
    std::string SpBtPageNextHint = "送り";
    std::string SpBtScreenHint = "スクリーン";

    // [Filters]
    std::int32_t Filter0 = 1;
    std::int32_t Filter1 = 1;
    std::int32_t Filter2 = 1;
    std::int32_t Filter3 = 1;
    std::int32_t Filter4 = 1;
    std::int32_t Filter5 = 1;
    std::int32_t Filter6 = 1;
    std::int32_t Filter7 = 1;
    std::int32_t Filter8 = 1;
    std::int32_t FilterDiv = 9;
    std::int32_t FilterL0 = 1;
    std::int32_t FilterL1 = 1;
    std::int32_t FilterL2 = 1;
    std::int32_t FilterL3 = 1;
    std::int32_t FilterL4 = 1;
    std::int32_t FilterL5 = 1;
    std::int32_t FilterL6 = 1;
    std::int32_t FilterL7 = 1;
    std::int32_t FilterL8 = 1;
    std::int32_t FilterLDiv = 9;

    // [MessageText]
    std::string MsgConfirmation = "確認";
    std::string MsgUsbOpenErr = "USBをオープンできません！";
    std::string MsgDetatchErr = "通信が切断されました.";
    std::string MsgWriteErr =
        "USBのパケット送信エラーが発生しました！ もう一度USB接続を確認してください．";
    std::string MsgNotUsbConnect = "USBケーブルを接続してください.";
    std::string MsgCmdErr = "不正なコマンドを受信しました．";
    std::string MsgModeErr = "本体がアップデートモードになっています. ";
    std::string MsgInitScanErr = "スキャナ初期化処理でエラーが発生しました．";
    std::string MsgExecScanErr = "スキャン実行に失敗しました．";
    std::string MsgCaptureErr = "プロジェクタ画像キャプチャに失敗しました．";
    std::string MsgFileSaveErr = "イメージファイル保存に失敗しました．";
    std::string MsgPrintErr = "印刷に失敗しました．";
    std::string MsgFileNotSave = "画像が保存されていません。合成画像表示を終了していいですか？";
    std::string MsgFileNotSaveApp =
        "画像が保存されていません。アプリケーションを終了していいですか？";
    std::string MsgUpDateModeErr =
        "本体がアップデートモードになっていません。一旦本体のAC電源を切り、保存ボタンを押しながらAC"
        "電源を投入してからやり直し てください。";
    std::string MsgUpDateModeErr2 =
        "本体がアップデートモードになっていません。一旦本体のAC電源を切り、フィードボタンを押しなが"
        "らAC電源を投入してからやり直し てください。";
    std::string MsgUpdateFileErr = "ファイルエラー．";
    std::string MsgHfdTransErr =
        "ヘッダーフッターデータが正しく設定出来ませんでした。再度設定してください。";
    std::string MsgOperateText = "本体操作パネルで設定して下さい";
    std::string MsgOperateCaption = "Help";
    std::string MsgPasswordNumErrText = "パスワードの文字数が不正です。";
    std::string MsgPasswordCharErrText = "パスワードで使用できない文字が含まれています。";
    std::string MsgPasswordSaveText = "パスワードを保存しますか？";
    std::string MsgPasswordSaveCaption = "パスワードの保存";
    std::string MsgPasswordOverwriteText = "ファイルが存在します。上書きしますか？";
    std::string MsgPasswordOverwriteCaption = "ファイル上書き確認";
    std::string MsgVerifyErr = "パスワードが正しく設定できませんでした。再度設定してください。";
    // What the panel and the tray say about the board before and after it arrives.
    std::string MsgNoBoard = "本体が接続されていません";
    std::string MsgBoardConnected = "接続中: %1";
    // While another program of this user scans with the board the application lent it.
    std::string MsgBoardLent = "他のプログラムが使用中";
    // An all-pages run that ended on a page: which one, and what it kept.
    std::string MsgPageScanErr = "ページ %1 をスキャンできませんでした。";
    std::string MsgPagesKept = "ページ 1～%1 は残っているので保存できます。";
    std::string MsgNoBoardFound =
        "本体が見つかりません。USBケーブルで本体とパソコンをつなぎ、本体の電源を入れてください。";
    std::string MsgUsbNoAccess =
        "本体は接続されていますが、このユーザーには使う権限がありません。deskmate "
        "パッケージをインストールするか、root で Drvsetup "
        "を実行してから、USBケーブルを抜き差ししてください。";
    // Service.ini [Service], Factory.ini [Factory], QC.ini [QC]. A nonzero mode shows its page.
    std::int32_t ServiceMode = 0;
    std::int32_t FactoryMode = 0;
    std::int32_t QCMode = 0;
    std::array<std::int32_t, 8> TestItem{};  // keys "TestItem[0]" ... "TestItem[7]"
    std::array<std::int32_t, 6> TestWait{};  // keys "TestWait[0]" ... "TestWait[5]"
    std::int32_t TestScan = 0;
    std::int32_t WHLevel = 0;

    bool operator==(const AppConfig&) const = default;
};

// One key of Vantor_dm.ini that the record holds.
struct AppConfigKey {
    const char* section = "";
    const char* key = "";
};

// Every key read from Vantor_dm.ini, in reading order (the mode files' keys are not listed).
std::span<const AppConfigKey> AppConfigKeys();

// Reads the four files from `folder` into a fresh record; nothing is written. Missing files read
// as if every key were missing. `textsFile` replaces folder/Vantor_dm.ini when given.
AppConfig ReadAppConfig(const std::filesystem::path& folder,
                        const std::filesystem::path& textsFile = {});

// Which Vantor_dm.ini holds the texts: the one in `programFolder` when there is one (a user's
// or administrator's own choice), else the shipped file of the locale's language in
// `languagesFolder` (JPN/ for a Japanese locale, ENG/ for any other), else none (empty path: the
// built-in texts). `locale` is a POSIX locale name such as "ja_JP.UTF-8".
std::filesystem::path ChooseTextsFile(const std::filesystem::path& programFolder,
                                      const std::filesystem::path& languagesFolder,
                                      const std::string& locale);
// The user's message locale from the environment (LC_ALL, LC_MESSAGES, LANG, in that order).
std::string MessageLocale();

// Fills the application's single record from the executable's folder, its texts from
// ChooseTextsFile (the languages under ../share/deskmate/lang). Call once, on the GUI thread,
// before any window is created; the record is read-only afterwards.
void LoadAppConfig();
// The same from another folder (tests, tools).
void LoadAppConfig(const std::filesystem::path& folder);

// The application's single record. Before LoadAppConfig it holds the built-in defaults.
const AppConfig& Config();

// The folder LoadAppConfig read from (the executable's folder unless another was given); the
// mode files are read there.
const std::filesystem::path& ConfigFolder();
// The Vantor_dm.ini the texts were read from (beside the program, or the shipped file of the
// locale's language); the header/footer designer and its text dialog read their own sections
// of it. Empty before LoadAppConfig, or when no file was there.
const std::filesystem::path& ConfigTextsFile();

inline constexpr const char* kAppIniName = "Vantor_dm.ini";
inline constexpr const char* kServiceIniName = "Service.ini";
inline constexpr const char* kFactoryIniName = "Factory.ini";
inline constexpr const char* kQcIniName = "QC.ini";

// Result of SaveTestPlan: on failure `error` says which file could not be written and why.
using SaveResult = platform::ProfileWriteResult;

// Writes TestItem[0] ... TestItem[7] of section QC of QC.ini in ConfigFolder() as decimal
// integers, keeping every other line of the file as it is. Call only with QC mode on (a QC.ini
// whose QCMode is 0 is never to be rewritten). The in-memory record is not changed.
SaveResult SaveTestPlan(const std::array<std::int32_t, 8>& items);

}  // namespace deskmate::settings
