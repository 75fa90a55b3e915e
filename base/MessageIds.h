#pragma once

// The numbers of the texts in section [Message] of the language files, by what they say.
// Each constant keeps its number in view, so a text is easy to find in enu.ini and chs.ini.
namespace Msg {

// Captions.
inline constexpr int UnexpectedErrorCaption = 60001;
inline constexpr int ErrorCaption = 60002;
inline constexpr int InformationCaption = 60003;
inline constexpr int DatabaseErrorCaption = 60004;
inline constexpr int DayNotCollectedCaption = 60005;
inline constexpr int ConfirmCaption = 60006;

// Start-up and fatal errors.
inline constexpr int UnexpectedError = 60101;
inline constexpr int DateOutsideArchive = 60102;
inline constexpr int PhotoFolderMissing = 60103;
inline constexpr int StoreMissing = 60104;
inline constexpr int TemplateMissing = 60105;
inline constexpr int AnotherCopyRunning = 60106;
inline constexpr int LockFileNotWritable = 60107;
inline constexpr int StoreUnusable = 60108;

// Harvest.
inline constexpr int Collecting = 60201;
inline constexpr int DayAlreadyRecorded = 60301;
inline constexpr int RecordRefused = 60302;
inline constexpr int RecordNotWritten = 60303;
inline constexpr int RecordRefusedBox = 60401;
inline constexpr int RecordNotWrittenBox = 60402;
inline constexpr int NewestDayReached = 60403;
inline constexpr int PageNotReadable = 60404;
inline constexpr int PageOffSite = 60405;
inline constexpr int PageDateMismatch = 60406;

// Viewing.
inline constexpr int DayNotRecorded = 60501;
inline constexpr int PageCannotBeShown = 60502;
inline constexpr int BackToDay = 61510;
inline constexpr int OpenInImageViewer = 61511;
inline constexpr int NothingCollected = 61512;
inline constexpr int CollectInGetTab = 61513; // "%1": the Get tab's caption
inline constexpr int GetTabCaption = 32001;

// Gallery (the tab's caption is in section [Interface]).
inline constexpr int GalleryTabCaption = 61540;

// The words of a rendered day page.
inline constexpr int PageLanguage = 61520; // the page's lang attribute
inline constexpr int PagePreviousDay = 61521;
inline constexpr int PageNextDay = 61522;
inline constexpr int PageWhere = 61523;
inline constexpr int PageWhen = 61524;
inline constexpr int PageWho = 61525;
inline constexpr int PageRelated = 61526;
inline constexpr int PageLargeWallpaper = 61527;
inline constexpr int PageOpenLargeWallpaper = 61528;
inline constexpr int PagePhotoNotDownloaded = 61529;

// Process log.
inline constexpr int LogNotCreated = 60601;
inline constexpr int LogRecorded = 60602;
inline constexpr int LogFailed = 60603;
inline constexpr int LogSkipped = 60604;

// Export.
inline constexpr int ListNotCreated = 60701;
inline constexpr int ListExists = 60702;
inline constexpr int ListReplaceQuestion = 60703;
inline constexpr int ListFolderTitle = 60801;
inline constexpr int NothingToExport = 60802;
inline constexpr int ListsNotWritten = 60803;
inline constexpr int ListsExported = 60804;

// Close question and the saved queue.
inline constexpr int UnfinishedDownloads = 60901;
inline constexpr int QueueFileNotCreated = 60902;

// Downloads.
inline constexpr int WorkersHead = 61001;
inline constexpr int WorkerIdle = 61002;
inline constexpr int WorkerBusy = 61003;
inline constexpr int StateWaiting = 61004; // 61004 to 61007: the four entry states in order
inline constexpr int StateDownloading = 61005;
inline constexpr int StateFailed = 61006;
inline constexpr int StateSubstituted = 61007;
inline constexpr int QueueCount = 61008;
inline constexpr int DownloadManagerErrorCaption = 61009;
inline constexpr int FailNotImage = 61010;
inline constexpr int FailCutShort = 61011;
inline constexpr int FailTooLarge = 61012;
inline constexpr int FailRedirectLoop = 61013;
inline constexpr int FailTooSlow = 61014;
inline constexpr int FailRetryAfter = 61015;
inline constexpr int FailHttpStatus = 61016;
inline constexpr int FailNotFound = 61017;
inline constexpr int FailNetwork = 61018;
inline constexpr int FailNotSaved = 61019;
inline constexpr int FailFileClash = 61650;    // "%3": the day the file belongs to
inline constexpr int WorkerWaiting = 61651;    // a worker waiting to try its file again
inline constexpr int StateRetrying = 61652;    // "%1" seconds left, "%2" why it failed
inline constexpr int StatePaused = 61653;      // a waiting entry while downloads are paused
inline constexpr int QueueCountDetail = 61654; // "%1" downloading, "%2" waiting to retry
inline constexpr int DownloadsPausedCaption = 61655;
inline constexpr int DownloadsPausedText = 61656; // "%1" the answer, "%2" how many files
// A photo folder that cannot be written: the failure ("%4" the folder and why), and the pause
// it brings ("%1" that failure).
inline constexpr int FailFolderNotWritable = 61800;
inline constexpr int FolderPausedText = 61801;
// An unattended run waiting to try photo files again: "%1" how many, "%2" seconds to the next.
inline constexpr int WaitingToRetryOne = 61802;
inline constexpr int WaitingToRetryMany = 61803;

// Search.
inline constexpr int ColumnNumber = 61101;
inline constexpr int ColumnDate = 61102;
inline constexpr int ColumnDescription = 61103;
inline constexpr int ColumnPhotoFile = 61104;
inline constexpr int StoredTextUnreadable = 61105;
inline constexpr int DaysFound = 61501; // "%1 days found"
inline constexpr int OneDayFound = 61502;
inline constexpr int NoDayFound = 61503;
inline constexpr int SearchTextTooLong = 61700;
inline constexpr int ColumnTitle = 61504;

// Status bar.
inline constexpr int Ready = 61201;

// Settings and the first working folder.
inline constexpr int SettingsCaption = 61301;
inline constexpr int SettingsPublisherHost = 61302;
inline constexpr int SettingsHomeHost = 61303;
inline constexpr int SettingsWorkingFolder = 61304;
inline constexpr int SettingsChooseFolder = 61305;
inline constexpr int SettingsCollectAutomatically = 61306;
inline constexpr int SettingsEntry = 61308;
inline constexpr int SettingsBadHost = 61309;
inline constexpr int SettingsFolderTitle = 61310;
inline constexpr int FirstFolderCaption = 61311;
inline constexpr int FirstFolderText = 61312;
inline constexpr int FirstFolderMake = 61313;
inline constexpr int FirstFolderNotMade = 61314;
// Automatic collection and the wallpaper.
inline constexpr int NewDayNotice = 61350;
inline constexpr int AutomaticCollectionAction = 61351;
inline constexpr int SetWallpaperAction = 61352;
inline constexpr int WallpaperCaption = 61353;
inline constexpr int WallpaperSet = 61354;
inline constexpr int WallpaperCancelled = 61355;
inline constexpr int NoPhotoForWallpaper = 61356;
inline constexpr int NoWallpaperTool = 61357;
inline constexpr int WallpaperToolMissing = 61358;
inline constexpr int WallpaperToolFailed = 61359;
inline constexpr int WallpaperToolNotStarted = 61360;
inline constexpr int WallpaperToolTooSlow = 61361;
inline constexpr int NoXfceMonitor = 61362;
inline constexpr int WallpaperPortalTooSlow = 61363;
inline constexpr int WallpaperPhotoUnreadable = 61364;
inline constexpr int WallpaperNameUnsafe = 61701;
// Why a page or a photo could not be fetched, and what a run ended with.
inline constexpr int CauseHostNotFound = 61401;
inline constexpr int CauseConnectionRefused = 61402;
inline constexpr int CauseTimedOut = 61403;
inline constexpr int PublisherUnreachable = 61404;
inline constexpr int CollectionUpToDate = 61405;
inline constexpr int CauseHead = 61406;

// Progress of a harvest.
inline constexpr int ProgressDays = 61410;
inline constexpr int ProgressPhotos = 61411;
inline constexpr int ProgressTimeLeft = 61412;
// ... while the run's last day is not known: the days done and the pace.
inline constexpr int ProgressDaysSoFar = 61900;
inline constexpr int ProgressPace = 61901;
inline constexpr int DurationHoursMinutes = 61413;
inline constexpr int DurationMinutes = 61414;
inline constexpr int DurationSeconds = 61415;

// The end of a run.
inline constexpr int SummaryDays = 61420;
inline constexpr int SummaryPhotos = 61421;

// Notices while the window is in the tray.

// Recovering downloads.
inline constexpr int RetryFailedDownloads = 61440;
inline constexpr int RepairMissingPhotos = 61441;
inline constexpr int RepairQueued = 61442;
inline constexpr int RetryQueued = 61443;

// Why a day page could not be had, and a run that stopped moving.
inline constexpr int CauseSentFile = 61600;
inline constexpr int CauseNoContent = 61601;
inline constexpr int CausePageTooLarge = 61602;
inline constexpr int CauseRendererEnded = 61603;
inline constexpr int CauseNotADayPage = 61604;
inline constexpr int CauseDatedAfterTomorrow = 61605;
inline constexpr int NoProgress = 61606;
inline constexpr int WaitingForPage = 61607;
inline constexpr int WaitingForPhotos = 61608;
inline constexpr int CauseNoDate = 61609;

// A page dated on a day that has begun nowhere on Earth; a next-day link that goes back; the
// window's socket for a second start that has no place.
inline constexpr int CauseDatedBeforeItsDay = 61820;
inline constexpr int PageLinksBack = 61821;
inline constexpr int PageLinksBackTo = 61822;
inline constexpr int InstanceSocketUnplaced = 61823;

// A window start where no graphical session can be reached.
inline constexpr int NoGraphicalSession = 61750;
// The action of a notice: bring the window back (on the notice's day).
inline constexpr int ShowNotice = 61751;

// Counts in the singular (the plural forms are the numbers above: 61442, 61443, 61608).
inline constexpr int RepairQueuedOne = 61780;
inline constexpr int RetryQueuedOne = 61781;
inline constexpr int WaitingForPhotosOne = 61782;

// The close question while photos are still to be fetched, and its two answers.
inline constexpr int StillToFetchOne = 61783;
inline constexpr int StillToFetchMany = 61784;
inline constexpr int FetchNextTime = 61785;
inline constexpr int KeepRunning = 61786;

// A cancelling button, and the first start declined.
inline constexpr int CancelButton = 61787;
inline constexpr int NoWorkingFolderMade = 61788;

// Nothing installed that opens files and web addresses.
inline constexpr int NoOpener = 61789;

// The URL lists exported: where, and how many addresses each holds.
inline constexpr int UrlListsWritten = 61790;
inline constexpr int AddressCountOne = 61791;
inline constexpr int AddressCountMany = 61792;
// A URL list that is a link, answered No: left as it is, nothing added to it.
inline constexpr int ListLinkLeftAlone = 61810;

// A day's texts too long for its page, and texts cut at recording.
inline constexpr int PageTextsTooLong = 61840;
inline constexpr int TextsCutAtRecording = 61841;

// The one notice of a run that collected several days: how many, and the newest's title.
inline constexpr int DaysCollectedNotice = 61902;
inline constexpr int DaysCollectedCaption = 61903;

inline constexpr int SearchIndexProgress = 61870;
inline constexpr int SearchIndexFailed = 61871;

// Captions beside the photos: the setting, what a repair wrote and could not, and the line a
// sidecar that could not be written leaves in the process log and the run's end.
inline constexpr int SettingsWriteCaptions = 61850;
inline constexpr int CaptionsWritten = 61851;
inline constexpr int CaptionsNotWritten = 61852;
inline constexpr int CaptionNotWrittenLog = 61853;

// A changed host counts from the next Start, a changed working folder from the next program start.
inline constexpr int SettingsHostAtNextStart = 61940;
// The full-text search button's caption (its access key differs from the quick search's).
inline constexpr int FullTextSearchButton = 61941;
// The close question while a collection runs, and its answer when no photo is left to fetch.
inline constexpr int CloseWhileCollecting = 61942;
inline constexpr int CloseNow = 61943;

// The terminal's lines. A day line starts with the day and an outcome word a script can match
// (recorded, already recorded, failed); the word in the user's language follows where it differs.
inline constexpr int TerminalRecorded = 61944;
inline constexpr int TerminalAlreadyRecorded = 61945;
inline constexpr int TerminalFailed = 61946;
inline constexpr int TerminalNothingNewer = 61947;
inline constexpr int TerminalNoDayToHarvest = 61948;
inline constexpr int TerminalDaysLine = 61949;
inline constexpr int TerminalPhotosLine = 61950;
inline constexpr int TerminalPhotosKept = 61951;
inline constexpr int TerminalPhotosFoundMissing = 61952;
inline constexpr int TerminalElapsed = 61953;
inline constexpr int TerminalCreated = 61954;
inline constexpr int TerminalFolderReady = 61955;
// The terminal's lines of an unattended run and of the run handed to the window.
inline constexpr int TerminalIndexProgress = 62400;
inline constexpr int TerminalIndexReady = 62401;
inline constexpr int TerminalIndexFailed = 62402;
inline constexpr int TerminalRepairMissing = 62403;
inline constexpr int TerminalRepairFailed = 62404;
inline constexpr int TerminalPhotoMissing = 62405;
inline constexpr int TerminalPhotoCutShort = 62406;
inline constexpr int TerminalCaptionsWritten = 62407;
inline constexpr int TerminalCaptionsNotWritten = 62408;
inline constexpr int TerminalCaptionNotWritten = 62409;
inline constexpr int TerminalFailedLine = 62410;
inline constexpr int TerminalPhotoFailed = 62411;
inline constexpr int TerminalPhotoFailedWhy = 62412;
inline constexpr int TerminalNoPhotoLink = 62413;
inline constexpr int TerminalUnsafePhotoName = 62414;
inline constexpr int TerminalInterruptedInWindow = 62415;
inline constexpr int TerminalInterrupted = 62416;
inline constexpr int ChannelNoSafePlace = 62417;
inline constexpr int ChannelForeignSocket = 62418;
inline constexpr int ChannelForeignUser = 62419;
inline constexpr int ChannelUnknownUser = 62420;
inline constexpr int ChannelLineTooLong = 62421;
inline constexpr int ChannelClosedEarly = 62422;
inline constexpr int ChannelUnreachable = 62423;
inline constexpr int WindowCollectingAlready = 62424;
inline constexpr int WindowOwnSettings = 62425;
inline constexpr int WindowUsesOther = 62426;
inline constexpr int TerminalWallpaperLine = 62427;
inline constexpr int TerminalWallpaperUnchanged = 62428;

// Usage errors.
inline constexpr int UsageUnexpectedArgument = 61956;
inline constexpr int UsageWallpaperWithCollect = 61957;
inline constexpr int UsageDaysWithCollect = 61979;
// The unattended run's own program, which pod hands --collect to.
inline constexpr int CollectProgramMissing = 61980;
inline constexpr int CollectProgramNotStarted = 61981;
inline constexpr int CollectProgramStartedAlone = 61982;
inline constexpr int UsagePagesNumber = 61958;
inline constexpr int UsageDate = 61959;
inline constexpr int UsageFromAfterTo = 61960;
inline constexpr int UsageHost = 61961;
inline constexpr int UsageRememberedHost = 61962;
inline constexpr int UsageMaxPhotoSize = 61963;
inline constexpr int UsageFolder = 61964;
// The help: what the program does, each option, the examples.
inline constexpr int HelpDescription = 61965;
inline constexpr int HelpPublisherHost = 61966;
inline constexpr int HelpHomeHost = 61967;
inline constexpr int HelpFolder = 61968;
inline constexpr int HelpSetup = 61969;
inline constexpr int HelpCollect = 61970;
inline constexpr int HelpRepair = 61971;
inline constexpr int HelpSetWallpaper = 61972;
inline constexpr int HelpFrom = 61973;
inline constexpr int HelpTo = 61974;
inline constexpr int HelpStart = 61975;
inline constexpr int HelpPages = 61976;
inline constexpr int HelpMaxPhotoSize = 61977;
inline constexpr int HelpExamples = 61978;
// The unattended run names the remembered folder it collects into; setup remembers its folder.
inline constexpr int CollectingIntoRemembered = 62350;
inline constexpr int SetupFolderRemembered = 62351;

// What a screen reader says of the controls without a caption of their own, and tool-tips
// (section [Interface]).
inline constexpr int DayPageAddressName = 32700;
inline constexpr int DownloadQueueName = 32701;
inline constexpr int ShownPageAddressName = 32702;
inline constexpr int GalleryName = 32703;
inline constexpr int SearchResultsName = 32704;
inline constexpr int PhotoNameSearchName = 32705;
inline constexpr int FullTextSearchName = 32706;
inline constexpr int SettingsButton = 32707;
inline constexpr int RepairToolTip = 32708;
inline constexpr int SettingsToolTip = 32709;

// Redirects, stopped runs and the unattended run's program.
inline constexpr int PageRedirectedToOtherDay = 62000;
inline constexpr int PageRedirectedToPageRead = 62001;
inline constexpr int CauseTooManyRedirects = 62002;
inline constexpr int FailRedirectedOffWeb = 62003;
inline constexpr int CollectProgramIsPod = 62004;

// The check of the collection, its summary, the mending of changed photos and its options.
inline constexpr int CheckNormalPhoto = 62200;
inline constexpr int CheckLargePhoto = 62201;
inline constexpr int CheckFileMissing = 62202;
inline constexpr int CheckFileEmpty = 62203;
inline constexpr int CheckFileCut = 62204;
inline constexpr int CheckFileChanged = 62205;
inline constexpr int CheckFileNotAFile = 62206;
inline constexpr int CheckCaptionsMissing = 62207;
inline constexpr int CheckCaptionsOutOfDate = 62208;
inline constexpr int CheckDaysOne = 62209;
inline constexpr int CheckDaysMany = 62210;
inline constexpr int CheckMissingFirstOne = 62211;
inline constexpr int CheckMissingFirstMany = 62212;
inline constexpr int CheckMissingMore = 62213;
inline constexpr int CheckEmptyFirstOne = 62214;
inline constexpr int CheckEmptyFirstMany = 62215;
inline constexpr int CheckEmptyMore = 62216;
inline constexpr int CheckCutFirstOne = 62217;
inline constexpr int CheckCutFirstMany = 62218;
inline constexpr int CheckCutMore = 62219;
inline constexpr int CheckChangedFirstOne = 62220;
inline constexpr int CheckChangedFirstMany = 62221;
inline constexpr int CheckChangedMore = 62222;
inline constexpr int CheckNotAFileFirstOne = 62223;
inline constexpr int CheckNotAFileFirstMany = 62224;
inline constexpr int CheckNotAFileMore = 62225;
inline constexpr int CheckNoCaptionsOne = 62226;
inline constexpr int CheckNoCaptionsMany = 62227;
inline constexpr int CheckFirstSeenOne = 62228;
inline constexpr int CheckFirstSeenMany = 62229;
inline constexpr int CheckProgress = 62230;
inline constexpr int CheckManifestNotWritten = 62231;
inline constexpr int CheckTableMade = 62232;
inline constexpr int CheckTableRemade = 62233;
inline constexpr int CheckCannotRun = 62234;
inline constexpr int CheckStopped = 62235;
inline constexpr int CheckNoPhotoOne = 62236;
inline constexpr int CheckNoPhotoMany = 62237;
inline constexpr int HelpVerify = 62238;
inline constexpr int HelpDeep = 62239;
inline constexpr int HelpChanged = 62240;
inline constexpr int UsageDeepWithVerify = 62241;
inline constexpr int UsageChangedWithRepair = 62242;
inline constexpr int UsageVerifyAlone = 62243;
inline constexpr int RepairChangedKept = 62244;
inline constexpr int RepairChangedLeft = 62245;
inline constexpr int RepairChangedNotKept = 62246;
inline constexpr int CheckCollectionMenu = 62247;
inline constexpr int CheckManifestWritten = 62248;
inline constexpr int CheckCaption = 62249;
inline constexpr int CheckAllWhole = 62250;
inline constexpr int CheckRepairQueuedOne = 62251;
inline constexpr int CheckRepairQueuedMany = 62252;
inline constexpr int CheckRunning = 62253;
// What joins the parts of a day's line and of the summary, and the counts within a part.
inline constexpr int CheckPartSeparator = 62254;
inline constexpr int CheckCountSeparator = 62255;
// Captions of the check's window (section [Interface]).
inline constexpr int CheckDeepBox = 32600;
inline constexpr int CheckStartButton = 32601;
inline constexpr int CheckFetchButton = 32602;
inline constexpr int CheckChangedBox = 32603;
inline constexpr int CheckStopButton = 32604;

// The Overview tab: every day of the archive at a glance (the tab's caption is in section
// [Interface]). The states' names, a day's line (its photo files' faults in the words of the
// check), the offers to fetch a day or its photos, and the names a screen reader reads.
inline constexpr int OverviewTabCaption = 32650;
inline constexpr int OverviewWhole = 62300;
inline constexpr int OverviewPhotoMissing = 62301;
inline constexpr int OverviewChanged = 62302;
inline constexpr int OverviewNotRecorded = 62303;
inline constexpr int OverviewNoPage = 62304;
inline constexpr int OverviewNotPublished = 62305;
inline constexpr int OverviewAllYears = 62306;
inline constexpr int OverviewNameAndText = 62307;
inline constexpr int OverviewStateDetail = 62308;
inline constexpr int OverviewPhotoNotWhole = 62316;
inline constexpr int OverviewFetchPhotosQuestion = 62317;
inline constexpr int OverviewFetchAgain = 62318;
inline constexpr int OverviewShowDay = 62319;
inline constexpr int OverviewDayNotRecorded = 62320;
inline constexpr int OverviewFetchDayQuestion = 62321;
inline constexpr int OverviewFetch = 62322;
inline constexpr int OverviewNotNow = 62323;
inline constexpr int OverviewCollectionRunning = 62324;
inline constexpr int OverviewNothingToFetch = 62325;
inline constexpr int OverviewPhotosWholeNow = 62326;
inline constexpr int OverviewReading = 62327;
inline constexpr int OverviewGridName = 62328;
inline constexpr int OverviewLegendName = 62329;
inline constexpr int OverviewLegendCount = 62330;
inline constexpr int OverviewChosenDayName = 62331;
// Another program holding the store; a damaged search index.
inline constexpr int StoreHeldWaiting = 62050;
inline constexpr int StoreHeldGivenUp = 62051;
inline constexpr int SearchIndexDamagedLog = 62052;

// Settings words, the names of caption files, and what may stand where a photo or caption goes.
inline constexpr int SettingsWordUnread = 62100;  // "%1": key=value, "%2": file, "%3": default
inline constexpr int SidecarNameTaken = 62101;    // a caption's name is another day's photo's
inline constexpr int SidecarPlaceHeld = 62102;    // a file that is no caption holds the name
inline constexpr int NotRegularFile = 62103;      // a pipe, socket, device or folder
inline constexpr int CaptionsTurnedOnAsk = 62104; // offer to write the missing captions
inline constexpr int SettingsWriteCaptionsTip = 62105;
inline constexpr int FailNotRegularFile = 62106; // "%4": the file
// A repair line: a file that is no image where a photo should be.
inline constexpr int TerminalPhotoNotImage = 62107;

} // namespace Msg
