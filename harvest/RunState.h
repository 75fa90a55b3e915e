#pragma once

// Where a harvest stands. Before its first run, a day page opened in the browser page is read and
// followed like a run's; once a run has ended nothing is read, recorded or followed until the
// next one starts.
enum class RunState {
    NotStarted, // no run yet
    Running,    // a run is going on
    Ended,      // the last run has ended (Stop, the archive's last day, an error)
};
