#pragma once

// The download queue shared by the main thread, the manager and the workers. (Being built.)
class DownloadQueue
{
};
