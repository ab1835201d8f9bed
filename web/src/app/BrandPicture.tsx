// The brand picture of the sign-in screens, or the brand word when the picture
// cannot be loaded. A long press on it is the way to the service menu, so the
// browser's own long-press menu and dragging are switched off on it.
import { useState } from 'preact/hooks';

const PICTURE = `${import.meta.env.BASE_URL}icons/icon-192.png`;

export interface BrandPictureProps {
  brand: string;
  onPressStart?: () => void;
  onPressEnd?: () => void;
}

export function BrandPicture({ brand, onPressStart, onPressEnd }: BrandPictureProps) {
  const [failed, setFailed] = useState(false);
  return (
    <span
      class="signin-brand"
      data-testid="brand-picture"
      onPointerDown={onPressStart}
      onPointerUp={onPressEnd}
      onPointerCancel={onPressEnd}
      onPointerLeave={onPressEnd}
      onContextMenu={(e) => e.preventDefault()}
    >
      {failed ? (
        <span class="brand-word">{brand}</span>
      ) : (
        <img src={PICTURE} alt={brand} draggable={false} onError={() => setFailed(true)} />
      )}
    </span>
  );
}
