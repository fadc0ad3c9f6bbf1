#pragma once

class GWCategory;

// How a host category classifies timed activities. Its status is kept per category by the
// timed-activity settings: 0 hides the category's activities, 3 (the default) makes them
// billable, any other value shows them as non-billable.

// Whether the category may classify timed activities under the current settings: active,
// and for tasks (when tasks are allowed) or for appointments (when appointments are allowed).
bool zvbrForTimedActivity(const GWCategory &category);
unsigned zvbrTimedActivityStatus(const GWCategory &category);
// false when it could not be stored.
[[nodiscard]] bool setZvbrTimedActivityStatus(const GWCategory &category, unsigned status);
bool zvbrTimedActivityIsVisible(const GWCategory &category);
bool zvbrTimedActivityIsBillable(const GWCategory &category);
