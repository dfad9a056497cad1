/*
 * Sets up one kind of submission window on top of TFBasicSubmit: it sets the title, the query
 * source, a picture and the explanation text. The picture is optional, and the window works the
 * same without it.
 */
#include "TFUpgrade.h"

#include "ProjectImages.h"

#include "tv_data/MainFormSite.h"
#include "tv_data/Submission.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

TFUpgrade::TFUpgrade(QWidget* owner, CProject* project) : TFBasicSubmit(owner, project)
{
    setWindowTitle("Hardware Upgrade");
    QuerySource = "1";
    Image2 = new QLabel(this);
    Image2->setAlignment(Qt::AlignCenter);
    std::vector<unsigned char> logo;
    // When the file fails to load or does not decode as a bitmap, the label stays in the layout
    // with no pixmap.
    if (LoadCheckedDataFile(ProgramFolder() + "OEM.BIN", logo)) {
        const QImage picture = DecodeBmp(logo.data(), logo.size(), "OEM.BIN");
        if (!picture.isNull())
            Image2->setPixmap(QPixmap::fromImage(picture));
    }
    TopLayout()->addWidget(Image2);
    AddExplanation({"Hardware upgrade function suggests the best 3D accelerator choices for YOUR setup. The "
                    "suggestion is based on the database entries of similar setups to yours with faster 3D "
                    "accelerator.",
                    "",
                    "Clicking the Connect button will submit your results to the Quarzel database. If you have "
                    "previous submissions, you can browse them at:"});
}

bool TFUpgrade::HasLogo() const
{
    // True only after the constructor has decoded a picture.
    return !Image2->pixmap().isNull();
}
