#pragma once

#include <QThread>

// The download manager thread. (Being built.)
class TManageThread : public QThread
{
    Q_OBJECT
};
