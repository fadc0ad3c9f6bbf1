/*
 * Placeholder screens that show a title in a centred, word-wrapped heading, and the given model's
 * "name" value beneath it once a model is set. Both strings are HTML-escaped before they go into
 * the label as markup. Document setup ignores its arguments. The preference pane in the same file
 * reports a fixed group, label and icon name, and builds its one-label layout only when the host
 * calls mcAwakeFromNib.
 */
#include "ZVBRPlaceholderView.h"

#include "DLPObject.h"

#include <QLabel>
#include <QVBoxLayout>

ZVBRPlaceholderView::ZVBRPlaceholderView(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    // Escaped because the text is read as markup: a title containing "<" would otherwise be taken
    // as a tag.
    m_label->setText(QStringLiteral("<h3>%1</h3>").arg(m_title.toHtmlEscaped()));
}

void ZVBRPlaceholderView::setupWithDocument(DLDocument *document, const QVariantMap &configuration)
{
    Q_UNUSED(document);
    Q_UNUSED(configuration);
}

void ZVBRPlaceholderView::setModel(const std::shared_ptr<DLPObject> &model)
{
    m_model = model;
    // A null model keeps the title and leaves the name line empty; the pointer is stored either
    // way.
    const QString name = model ? model->valueForKey(QStringLiteral("name")).toString() : QString();
    m_label->setText(QStringLiteral("<h3>%1</h3><p>%2</p>").arg(m_title.toHtmlEscaped(), name.toHtmlEscaped()));
}

ZVBRGeneralPreference::ZVBRGeneralPreference(QWidget *parent)
    : DLPreferencePane(parent)
{}

QString ZVBRGeneralPreference::group() const
{
    return QStringLiteral("Zenvika");
}

QString ZVBRGeneralPreference::label() const
{
    return QStringLiteral("Vendamo");
}

QString ZVBRGeneralPreference::iconName() const
{
    return QStringLiteral("VendamoIconSmall");
}

void ZVBRGeneralPreference::mcAwakeFromNib()
{
    // Built here rather than in the constructor, so the pane has no content until the host calls
    // this.
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Vendamo settings"), this);
    layout->addWidget(label);
}
