#include "app/form1.h"

#include "app/form3.h"

void Form1::showOptions() {
    // One dialog at a time: opening it again brings the open one forward.
    if (!Form3)
        Form3 = new ::Form3(*this);
    Form3->show();
    Form3->raise();
    Form3->activateWindow();
}
