#pragma once

// How a harvest treats the publisher: the pause before a page is loaded again, and how many day
// pages it asks for at once. The engine starts with the working folder's options.
struct HarvestOptions
{
    // The pause before a page that could not be read is loaded again (at most three times).
    int pageRetryPauseMs = 3000;
    // How many day pages a run may ask the publisher for at once (1: one after the other). A
    // page counts until its answer is in; one being read or waiting its turn does not.
    int pagesInFlight = 4;
};
