// The data card: opening and copying the folder path, moving the data folder through the
// real verified copy and relocation, and backups written and restored through real files.
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QMap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <atomic>

#include "data/backup.h"
#include "data/data_location.h"
#include "settings_fixture.h"
#include "support/config_door.h"

namespace settingstest {
namespace {

// Exercises the data card against real files below a temporary folder and compares the store, the
// screen and the disk afterwards. Chooser results are set beforehand in folderAnswer, openAnswer
// and saveAnswer, where no value means cancelled, while confirmations are real dialogs answered by
// the text of a button. Moves, exports and restores finish later, so the tests wait for a dialog
// or toast before they check anything. Whole folders are compared through a map from relative path
// to content, hidden files included, so a changed, added or missing file shows up as a difference.
QMap<QString, QByteArray> snapshotOf(const QString& folder) {
  QMap<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    out[QDir(folder).relativeFilePath(path)] = f.readAll();
  }
  return out;
}

// A file that cannot be opened reads as empty, so a check that some text is absent also holds when
// there is no such file.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SettingsDataTest : public SettingsPageTest {
 protected:
  // A store with two months of days, a saved token and everything on disk.
  void openFilledStore(OdrixStore::Options options = {}) {
    openStore(std::move(options));
    // Three records on two dates, 1200 + 800 + 300 = 2300 cm. The last belongs to acc-1 and stays
    // separate from the record without an owner on the same date. Later tests count on 2 days, 3
    // records and 23.00 metres.
    addDay("2026-02-20", 1200);
    addDay("2026-03-14", 800);
    addDay("2026-03-14", 300, "acc-1");
    fixtureConfig(*store).cloudToken = "token-old";
    // The token has a dirty flag of its own, apart from the configuration's, so that save writes
    // credential.enc.
    store->markTokenDirty();
    run(store->save());
  }
  // The pointer file names the data folder in use. The result is empty as long as no move has
  // written it.
  QString pointerText() {
    return QString::fromUtf8(readFile(pointerHome + "/Nimbrel/datadir.txt"));
  }
};

// ---- the folder path ----

TEST_F(SettingsDataTest, OpenAndCopyTheFolderPathAsTheStoreHoldsIt) {
  showPage();
  EXPECT_EQ(labelText("dataDirPath"), dataDir);
  click(QStringLiteral("打开数据文件夹"));
  EXPECT_EQ(openedFolders, std::vector<QString>{dataDir});
  // Makes the next attempt fail. The toast puts its own prefix before this text and shows the rest
  // unchanged.
  openFolderError = QStringLiteral("没有文件管理器");
  click(QStringLiteral("打开数据文件夹"));
  EXPECT_EQ(snack(), QStringLiteral("打开失败：没有文件管理器"));
  click(QStringLiteral("复制路径"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), dataDir);
  EXPECT_EQ(snack(), QStringLiteral("路径已复制"));
}

// The real folder chooser opens wide enough for what it lists: the places at the side and
// every column of the list whole (the date with its time), with no sideways scroll bar.
TEST_F(SettingsDataTest, TheRealFolderChooserOpensAtASizeThatShowsItsColumns) {
  QTemporaryDir folder;
  // Exactly two entries, which is the row count the wait below looks for.
  for (const char* name : {"Nimbrel 数据", "旧电脑的备份"}) QDir(folder.path()).mkdir(name);
  // In the program's type, which is wider than the platform's.
  struct KeepFont {
    // Taken before the program's font is set and put back by the destructor, so even an assertion
    // that leaves the test early does not carry the font into later tests.
    QFont font = QApplication::font();
    ~KeepFont() { QApplication::setFont(font); }
  } keep;
  QApplication::setFont(appFont(14));
  QWidget host;
  host.resize(1100, 720);
  host.show();
  // Uses the real chooser instead of folderAnswer. The call opens the dialog and hands back a task
  // that is still unfinished, so the dialog can be measured before the result is collected at the
  // end.
  auto task = SettingsPlatform::defaults().chooseFolder(&host, QStringLiteral("放到这个文件夹"));
  auto* dialog = host.findChild<QFileDialog*>();
  ASSERT_TRUE(dialog);
  dialog->setDirectory(folder.path());
  auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* side = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
  ASSERT_TRUE(list && side);
  // The dialog's file model lists the folder in the background, and column widths mean nothing
  // until both rows are there.
  ASSERT_TRUE(spinUntil([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
  QCoreApplication::processEvents();
  QHeaderView* header = list->header();
  // The header's length is the sum of its visible columns; if it exceeded the viewport, the list
  // would have to scroll sideways.
  EXPECT_LE(header->length(), list->viewport()->width());
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  for (int column = 0; column < header->count(); ++column) {
    if (header->isSectionHidden(column)) continue;
    SCOPED_TRACE(column);
    const QAbstractItemView* view = list;  // the column's contents, public there
    // Contents and heading are checked separately, since a column can be wide enough for its
    // entries and still cut off its title.
    EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column));
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
  }
  const QAbstractItemView* places = side;
  EXPECT_GE(side->viewport()->width(), places->sizeHintForColumn(0));
  // Rejecting ends the dialog and lets the task finish. A cancelled choice comes back as no value,
  // not as an empty path.
  dialog->reject();
  EXPECT_FALSE(run(std::move(task)).has_value());
}

TEST_F(SettingsDataTest, DayCountCountsDatesNotRecords) {
  openFilledStore();
  showPage();
  // The two records of 2026-03-14 count as one day, but both go into the sum: 2300 cm are 23.00
  // metres.
  EXPECT_EQ(labelText("dayCount"), QStringLiteral("共 2 天记录，累计 23.00 米"));
}

// ---- moving the data folder ----

TEST_F(SettingsDataTest, MoveCopiesSwitchesWritesThePointerAndTheTokenInUse) {
  openFilledStore();
  // The token in use changed since credential.enc was written.
  fixtureConfig(*store).cloudToken = "token-new";
  // Taken before the stray temporary file is written, so its size is the number of files the move
  // should report.
  const QMap<QString, QByteArray> before = snapshotOf(dataDir);
  // Looks like the leftover of an interrupted write. The move must neither copy nor count it.
  temp.write(QStringLiteral("data/config.json.tmp"), "half-written");
  // This only builds a path; the move has to create the folder.
  const QString target = temp.file(QStringLiteral("moved/here"));
  folderAnswer = target;
  showPage();
  click(QStringLiteral("更改数据位置…"));
  EXPECT_EQ(lastConfirmText, QStringLiteral("放到这个文件夹"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("更改数据位置")));
  EXPECT_TRUE(dialogBody().startsWith(QStringLiteral("把数据从\n") + dataDir +
                                      QStringLiteral("\n搬到\n") + target));
  answer(QStringLiteral("开始搬迁"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("已搬好")));
  EXPECT_TRUE(dialogBody().startsWith(QStringLiteral("%1 个文件（").arg(before.size())))
      << dialogBody().toStdString();
  EXPECT_EQ(dialogButtons(), QStringList{QStringLiteral("知道了")});
  answer(QStringLiteral("知道了"));

  EXPECT_EQ(store->dir(), target);
  EXPECT_EQ(labelText("dataDirPath"), target);
  EXPECT_EQ(pointerText(), target);
  // One call for the whole move, however many files were copied.
  EXPECT_EQ(calls.configChanged, 1);
  EXPECT_FALSE(QFileInfo::exists(target + "/config.json.tmp"));
  // The old folder's credential.enc still holds token-old, as token-new was never saved there. A
  // plain copy would bring the old token along, so the file in the new folder has to be written
  // from the token in use.
  const std::optional<std::string> token =
      run(SecureStore::unprotect(readFile(target + "/credential.enc").toStdString()));
  EXPECT_EQ(token, std::optional<std::string>("token-new"));
  // The old folder is only read.
  QMap<QString, QByteArray> after = snapshotOf(dataDir);
  // The temporary file came after the first snapshot, so it is taken out before comparing. The
  // rest must match byte for byte, including credential.enc with the old token.
  after.remove(QStringLiteral("config.json.tmp"));
  EXPECT_EQ(after, before);
  // The next save goes to the new place.
  fixtureConfig(*store).goalCm = 123400;
  // The line above writes past the page, so the flag is set by hand for the save to pick the
  // change up.
  store->markConfigDirty();
  run(store->save());
  EXPECT_TRUE(readFile(target + "/config.json").contains("123400"));
  EXPECT_FALSE(readFile(dataDir + "/config.json").contains("123400"));
}

TEST_F(SettingsDataTest, RefusedMovesShowTheirReasonAndChangeNothing) {
  openFilledStore();
  // One folder with something in it, and one plain file that serves below both as the chosen
  // target and as the parent of a folder that cannot be made.
  temp.write(QStringLiteral("full/something.txt"), "x");
  temp.write(QStringLiteral("blocker"), "a file where a folder would go");
  struct Case {
    const char* name;
    QString chosen;
    QString toast;
    bool confirms;  // reaches the confirmation
  };
  // The current folder is refused before the confirmation, the other targets only after it, which
  // is what confirms tells the loop. The path with /./ names the same folder in other words, so
  // comparing the raw text would not be enough.
  const std::vector<Case> cases = {
      {"same folder", dataDir, QStringLiteral("这就是当前的数据文件夹"), false},
      {"same folder, written otherwise", dataDir + "/./", QStringLiteral("这就是当前的数据文件夹"),
       false},
      {"inside the data folder", dataDir + "/sub",
       QStringLiteral("新位置在当前数据文件夹里面，请选一个数据文件夹以外的文件夹"), true},
      {"not empty", temp.file("full"), QStringLiteral("这个文件夹不是空的，请换一个空文件夹"),
       true},
      {"a file", temp.file("blocker"), QStringLiteral("选中的是一个文件，请选一个文件夹"), true},
      // (A folder that exists but refuses writing cannot be made here: the tests run as root.)
      {"cannot be created", temp.file("blocker/sub"),
       QStringLiteral("搬迁失败：无法创建文件夹 ") + temp.file("blocker/sub"), true},
  };
  showPage();
  // One snapshot serves all rows: no refusal may change the folder, so each is compared with the
  // same state.
  const QMap<QString, QByteArray> before = snapshotOf(dataDir);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    folderAnswer = k.chosen;
    click(QStringLiteral("更改数据位置…"));
    if (k.confirms) {
      ASSERT_TRUE(waitForDialog(QStringLiteral("更改数据位置")));
      answer(QStringLiteral("开始搬迁"));
    }
    // The text must match exactly, except for a failed move, whose toast may go on with a reason
    // after the path; there only the beginning is compared.
    EXPECT_TRUE(spinUntil([&] {
      return snack() == k.toast ||
             (k.toast.startsWith(QStringLiteral("搬迁失败：")) && snack().startsWith(k.toast));
    })) << snack().toStdString();
    EXPECT_EQ(store->dir(), dataDir);
    EXPECT_EQ(labelText("dataDirPath"), dataDir);
    // A pointer written before a refusal would name a folder that the store does not use.
    EXPECT_FALSE(QFileInfo::exists(pointerHome + "/Nimbrel/datadir.txt"));
    EXPECT_EQ(calls.configChanged, 0);
    EXPECT_EQ(snapshotOf(dataDir), before);
  }
}

TEST_F(SettingsDataTest, CancellingTheChooserOrTheConfirmationDoesNothing) {
  openFilledStore();
  showPage();
  // No value stands for a chooser closed without a choice. No confirmation may follow.
  folderAnswer.reset();
  click(QStringLiteral("更改数据位置…"));
  EXPECT_EQ(dialog(), nullptr);
  folderAnswer = temp.file(QStringLiteral("elsewhere"));
  click(QStringLiteral("更改数据位置…"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("更改数据位置")));
  answer(QStringLiteral("取消"));
  spinRounds();
  // The target is created only after the confirmation, so cancelling there leaves no empty folder
  // behind.
  EXPECT_FALSE(QFileInfo::exists(temp.file(QStringLiteral("elsewhere"))));
  EXPECT_EQ(store->dir(), dataDir);
  EXPECT_EQ(snack(), QString());
}

TEST_F(SettingsDataTest, FailureAfterTheCopyKeepsTheOldFolderInUse) {
  openFilledStore();
  // The pointer file cannot be written: its folder is taken by a file.
  temp.write(QStringLiteral("localappdata/Nimbrel"), "not a folder");
  const QString target = temp.file(QStringLiteral("moved"));
  folderAnswer = target;
  showPage();
  click(QStringLiteral("更改数据位置…"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("更改数据位置")));
  answer(QStringLiteral("开始搬迁"));
  // The data layer's own text, shown unchanged.
  ASSERT_TRUE(waitForSnackStarting(QStringLiteral("无法创建文件夹 ") + pointerHome))
      << lastSnack.toStdString();
  // The store stays with the old folder when the pointer cannot be written. Had it switched first,
  // it would record into a folder that no pointer names.
  EXPECT_EQ(store->dir(), dataDir);
  EXPECT_EQ(labelText("dataDirPath"), dataDir);
  EXPECT_EQ(calls.configChanged, 0);
  // Recording goes on in the old folder.
  fixtureConfig(*store).goalCm = 55500;
  store->markConfigDirty();
  run(store->save());
  EXPECT_TRUE(readFile(dataDir + "/config.json").contains("55500"));
  // The failed move may have left copies in the target, but the later save must not reach them.
  EXPECT_FALSE(readFile(target + "/config.json").contains("55500"));
}

// ---- backups ----

TEST_F(SettingsDataTest, ExportThenRestoreFromTheDataFolderBringsTheDaysBack) {
  openFilledStore();
  fixtureConfig(*store).cloudId = "acc-1";  // nothing of the origin is adopted
  showPage();
  click(QStringLiteral("导出备份"));
  ASSERT_TRUE(waitForSnack(QStringLiteral("已备份：backup_2026-03-15_1000.json")));
  // The name carries the time only to the minute, so this export would meet the first one's file.
  // It gets the suffix -2 instead of overwriting it.
  click(QStringLiteral("导出备份"));
  ASSERT_TRUE(waitForSnack(QStringLiteral("已备份：backup_2026-03-15_1000-2.json")));

  // Leaves the store without days, and the save does the same on disk, so whatever is found after
  // the restore came from the backup.
  store->pruneOlderThan(999);
  run(store->save());
  ASSERT_EQ(store->days().size(), 0u);

  click(QStringLiteral("从备份恢复"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("选择备份文件")));
  QStringList rows;
  for (auto* row : dialog()->findChildren<QToolButton*>(QStringLiteral("backupRow")))
    rows << row->text();
  // The file without a suffix comes first. An ascending sort by character code would turn the two
  // round, because the hyphen comes before the dot.
  EXPECT_EQ(rows, (QStringList{QStringLiteral("backup_2026-03-15_1000.json"),
                               QStringLiteral("backup_2026-03-15_1000-2.json")}));
  QTest::mouseClick(dialog()->findChildren<QToolButton*>(QStringLiteral("backupRow")).first(),
                    Qt::LeftButton);
  ASSERT_TRUE(waitForDialog(QStringLiteral("从备份恢复")));
  EXPECT_EQ(
      dialogBody(),
      QStringLiteral(
          "将恢复 "
          "backup_2026-03-15_1000.json。\n与已有记录同一天的，保留里程更大的那份，不会重复累加。"));
  answer(QStringLiteral("恢复"));
  ASSERT_TRUE(waitForSnack(QStringLiteral("已恢复 3 天记录")));
  // The toast counts three records, but they fall on two dates: 2026-03-14 has one without an
  // owner and one of acc-1, and the restore keeps them apart.
  EXPECT_EQ(store->days().size(), 2u);
  EXPECT_EQ(store->recordsOf("2026-03-14").size(), 2u);
  EXPECT_DOUBLE_EQ(store->totalCm(), 2300);
  EXPECT_EQ(calls.configChanged, 1);
  EXPECT_EQ(labelText("dayCount"), QStringLiteral("共 2 天记录，累计 23.00 米"));
  // On disk: a fresh store sees the restored days.
  auto reopened = run(OdrixStore::open(dataDir));
  EXPECT_DOUBLE_EQ(reopened->totalCm(), 2300);

  // The same backup again: everything is there already.
  click(QStringLiteral("从备份恢复"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("选择备份文件")));
  QTest::mouseClick(dialog()->findChildren<QToolButton*>(QStringLiteral("backupRow")).first(),
                    Qt::LeftButton);
  ASSERT_TRUE(waitForDialog(QStringLiteral("从备份恢复")));
  answer(QStringLiteral("恢复"));
  // For the same day the larger distance wins. Here both sides are equal, so nothing is taken and
  // nothing is added up twice.
  EXPECT_TRUE(waitForSnack(QStringLiteral("备份里的记录都已存在")));
}

TEST_F(SettingsDataTest, RestoreFromAFileReportsWhatItTook) {
  // A key is either a bare date or an owner and a date joined by a bar, so this holds two records,
  // one of them owned by acc-9.
  const QByteArray backupDays =
      R"("days": {"2026-03-10": {"cm": 500.0}, "acc-9|2026-03-11": {"cm": 40.0}})";
  // Puts the two pieces into the JSON text as they are: config has to be a complete object, while
  // days brings its own member name along. The result is the path of the written file.
  auto backup = [&](const char* name, const QByteArray& config, const QByteArray& days) {
    return temp.write(QString::fromLatin1(name),
                      R"({"app": "nimbrel", "schema": 1, "config": )" + config + ", " + days + "}");
  };
  struct Case {
    const char* name;
    std::function<void(AppConfig&)> local;
    QString file;
    QString toast;
  };
  // The local cloudId decides about adoption. While it is unset, the device or owner id in the
  // backup is taken over and the toast says so, even with 0 days restored; with acc-1 set, the
  // device id in none.json is ignored and nothing counts as new. In the last row each day is
  // judged by itself: 1e308 cm and -5 clicks are skipped, 30 cm is taken, which gives 1 restored
  // and 2 skipped.
  const std::vector<Case> cases = {
      {"plain", [](AppConfig& c) { c.cloudId = "acc-1"; }, backup("plain.json", "{}", backupDays),
       QStringLiteral("已恢复 2 天记录")},
      {"device id adopted", [](AppConfig&) {},
       backup("dev.json", R"({"device_id": "dev-A"})", backupDays),
       QStringLiteral("已恢复 2 天记录（沿用原设备标识）")},
      {"device id adopted, nothing new", [](AppConfig&) {},
       backup("dev0.json", R"({"device_id": "dev-B"})", R"("days": {})"),
       QStringLiteral("已恢复 0 天记录（沿用原设备标识）")},
      {"only the owner adopted", [](AppConfig&) {},
       backup("owner.json", R"({"data_owner_id": "acc-7"})", R"("days": {})"),
       QStringLiteral("已同步备份里的账号信息")},
      {"nothing new", [](AppConfig& c) { c.cloudId = "acc-1"; },
       backup("none.json", R"({"device_id": "dev-C"})", R"("days": {})"),
       QStringLiteral("备份里的记录都已存在")},
      {"days no mouse makes", [](AppConfig& c) { c.cloudId = "acc-1"; },
       backup("forged.json", "{}",
              R"("days": {"2026-03-10": {"cm": 1e308}, "2026-03-11": {"clicks": -5},)"
              R"( "2026-03-12": {"cm": 30.0}})"),
       QStringLiteral("已恢复 1 天记录，跳过 2 天超出合理范围的记录")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets a store and folder of its own, since an id or a day taken over in one case
    // would change the outcome of the next. The old store is released before dataDir points
    // elsewhere.
    store.reset();
    dataDir =
        temp.mkdir(QString::fromLatin1("data_") + QString::fromLatin1(k.name).replace(' ', '_'));
    openStore();
    k.local(fixtureConfig(*store));
    showPage();
    openAnswer = k.file;
    click(QStringLiteral("从文件恢复"));
    ASSERT_TRUE(waitForDialog(QStringLiteral("从备份恢复")));
    EXPECT_TRUE(
        dialogBody().startsWith(QStringLiteral("将恢复 ") + QFileInfo(k.file).fileName() + "。"));
    answer(QStringLiteral("恢复"));
    EXPECT_TRUE(waitForSnack(k.toast)) << lastSnack.toStdString();
    page.reset();
    window.reset();
  }
}

TEST_F(SettingsDataTest, ABackupThatIsNotOursOrDamagedChangesNothing) {
  openFilledStore();
  showPage();
  // The first file is well-formed and has a usable day, so only its app value can rule it out. The
  // second breaks off in the middle, and the third is not JSON at all.
  const std::vector<QString> files = {
      temp.write(QStringLiteral("other.json"),
                 R"({"app": "other", "days": {"2026-03-01": {"cm": 9.0}}})"),
      temp.write(QStringLiteral("broken.json"), R"({"app": "nimbrel", "days": {"2026-03-01": )"),
      temp.write(QStringLiteral("picture.json"), QByteArray("\x89PNG\r\n", 6)),
  };
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    openAnswer = file;
    click(QStringLiteral("从文件恢复"));
    ASSERT_TRUE(waitForDialog(QStringLiteral("从备份恢复")));
    answer(QStringLiteral("恢复"));
    EXPECT_TRUE(waitForSnack(QStringLiteral("备份文件已损坏，或不是Nimbrel的备份")));
    EXPECT_EQ(store->days().size(), 2u);
    // Nothing from the file may be adopted before it has been refused as a whole.
    EXPECT_FALSE(store->configDirty());
    EXPECT_EQ(calls.configChanged, 0);
    // The three files lead to the same text, so a toast left standing would satisfy the next wait
    // at once.
    showSnackBar(window.get(), QString(), 1);
  }
}

TEST_F(SettingsDataTest, RestoreWhoseSaveFailsSaysSavingFailed) {
  // The writer stays in the store after this function's locals are gone, so it shares ownership of
  // the flag by copying the pointer. Being atomic, the flag may also be read from another thread.
  auto failing = std::make_shared<std::atomic<bool>>(false);
  OdrixStore::Options options;
  options.writer = [failing](const QString& path, const std::string& text) {
    if (*failing) throw StoreError(QStringLiteral("磁盘已满"));
    OdrixStore::atomicWriteFile(path, text);
  };
  // Opened while the flag is still false, so only saves after the switch below can fail.
  openStore(options);
  fixtureConfig(*store).cloudId = "acc-1";
  showPage();
  openAnswer =
      temp.write(QStringLiteral("good.json"),
                 R"({"app": "nimbrel", "config": {}, "days": {"2026-03-10": {"cm": 500.0}}})");
  *failing = true;
  click(QStringLiteral("从文件恢复"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("从备份恢复")));
  answer(QStringLiteral("恢复"));
  ASSERT_TRUE(waitForSnackStarting(QStringLiteral("已恢复，但保存失败：")));
  EXPECT_TRUE(snack().contains(QStringLiteral("磁盘已满"))) << snack().toStdString();
  // The backup itself was read without trouble, so an error from saving must not be reported as
  // one from opening the file.
  EXPECT_NE(snack(), QStringLiteral("打不开这个文件"));
  // The records wait in memory for the next save.
  EXPECT_EQ(store->days().size(), 1u);
  *failing = false;
  // The failed save must leave the day marked as unsaved. Otherwise this one would skip it, and
  // the store opened next would find no day.
  run(store->save());
  EXPECT_EQ(run(OdrixStore::open(dataDir))->days().size(), 1u);
}

TEST_F(SettingsDataTest, RestoreWithoutBackupsOrCancelledWritesNothing) {
  openFilledStore();
  showPage();
  click(QStringLiteral("从备份恢复"));
  EXPECT_TRUE(waitForSnack(QStringLiteral("数据文件夹里还没有备份文件")));
  // The picker is not opened just to show an empty list.
  EXPECT_EQ(dialog(), nullptr);

  openAnswer = temp.write(QStringLiteral("b.json"),
                          R"({"app": "nimbrel", "days": {"2026-01-01": {"cm": 1.0}}})");
  click(QStringLiteral("从文件恢复"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("从备份恢复")));
  // The first of three ways to back out: declining the confirmation, then closing the open chooser
  // and the save chooser without a choice. None may leave a dialog, a new day or a callback
  // behind.
  answer(QStringLiteral("取消"));
  openAnswer.reset();
  click(QStringLiteral("从文件恢复"));
  saveAnswer.reset();
  click(QStringLiteral("另存为…"));
  spinRounds();
  EXPECT_EQ(store->days().size(), 2u);
  EXPECT_EQ(calls.configChanged, 0);
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(SettingsDataTest, SaveAsSuggestsANameAndWritesExactlyThere) {
  openFilledStore();
  showPage();
  // The name has a space and no extension, and it has to be used as given, without .json being
  // added.
  saveAnswer = temp.file(QStringLiteral("desk/my backup"));
  click(QStringLiteral("另存为…"));
  ASSERT_TRUE(waitForSnack(QStringLiteral("已保存：my backup")));
  EXPECT_EQ(lastSuggestedName, QStringLiteral("nimbrel_backup_2026-03-15_1000.json"));
  // Read through the data layer's own reader, so the file is shown to be a complete backup with
  // all three records, not merely present.
  const std::optional<BackupContent> read = run(readBackup(*saveAnswer));
  ASSERT_TRUE(read.has_value()) << readFile(*saveAnswer).left(300).toStdString();
  EXPECT_EQ(read->records.size(), 3u);

  // The parent of this path becomes a plain file on the next line, so the backup cannot be created
  // there.
  saveAnswer = temp.file(QStringLiteral("blocker-file/x.json"));
  temp.write(QStringLiteral("blocker-file"), "x");
  click(QStringLiteral("另存为…"));
  EXPECT_TRUE(waitForSnack(QStringLiteral("保存失败，请检查目标位置")));
}

TEST_F(SettingsDataTest, ExportAndShareFallsBackToTheShareFolderWithoutASheet) {
  const QString tmp = temp.mkdir(QStringLiteral("tmp"));
  // On Unix, Qt takes its temporary folder from TMPDIR, so the export lands in a folder of this
  // test that can be searched as a whole.
  ScopedEnv tmpdir("TMPDIR", tmp);
  openFilledStore();
  showPage();
  click(QStringLiteral("导出并分享"));
  ASSERT_TRUE(waitForSnack(
      QStringLiteral("已导出到 backup_2026-03-15_1000.json，可手动拖到微信/QQ 窗口发送")))
      << snack().toStdString();
  bool found = false;
  QDirIterator it(tmp, {QStringLiteral("backup_2026-03-15_1000.json")}, QDir::Files,
                  QDirIterator::Subdirectories);
  // next() comes first in the expression on purpose: with found in front, a hit would skip the
  // call and the iterator would stop advancing. An earlier hit still survives later files that lie
  // elsewhere.
  while (it.hasNext())
    found = QFileInfo(it.next()).dir().dirName() == QStringLiteral("share") || found;
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace settingstest
