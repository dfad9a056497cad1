/*
 * Builds the Peerscope form of the submission dialog: the constructor sets title, query source and
 * explanation, and the base class does the sending.
 */
#include "TFCompare.h"

TFCompare::TFCompare(QWidget* owner, CProject* project) : TFBasicSubmit(owner, project)
{
    setWindowTitle("Peerscope");
    QuerySource = "0";
    AddExplanation({"Peerscope is a powerful feature that let's You compare Your results against all other "
                    "Quarzel users around the world.",
                    "",
                    "Connect button above will submit your Quarzel results to the results database. If you have "
                    "submitted your results before, you can browse them at:"});
}
